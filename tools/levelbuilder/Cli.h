#pragma once
// The command line of quorvel-levelbuilder: one sub-command a run, clear errors, exit codes
// (0 done, 1 the input or the result has problems, 2 the command line is wrong).
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvel::LevelBuilder {

int RunCommandLine(const std::vector<std::string>& args);

// A wrong command line (exit code 2), as opposed to a problem with the input (BuildError, 1).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name value" and "--flag" options around positional arguments.
class Args {
public:
    // `flags` names the options that take no value.
    Args(const std::vector<std::string>& args, const std::vector<std::string>& flags);
    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const std::string& name) const { return values_.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const;
    int GetInt(const std::string& name, int fallback) const;
    double GetDouble(const std::string& name, double fallback) const;
    // Options given that the command does not know.
    std::vector<std::string> Unknown(const std::vector<std::string>& known) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
};

}  // namespace Quorvel::LevelBuilder

#pragma once
// The command line of quorvel-levelbuilder: one sub-command a run, clear errors, exit codes
// (0 done, 1 the input or the result has problems, 2 the command line is wrong).
#include <map>
#include <string>
#include <vector>

namespace Quorvel::LevelBuilder {

int RunCommandLine(const std::vector<std::string>& args);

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

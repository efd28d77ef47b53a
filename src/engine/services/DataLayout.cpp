#include "engine/services/DataLayout.h"

#include "engine/services/Services.h"

namespace Quorvel::Engine {

DataLayout::DataLayout(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

DataLayout DataLayout::Current() { return DataLayout(Services::Get().System().DataDirectory()); }

}  // namespace Quorvel::Engine

/*
 * Keeps one list of handlers per registered name and calls them when that name is posted. Adding,
 * removing and posting go through Lookup, which throws for a name Init did not enter, so Init has
 * to run first. Handlers read payload values through the EventValue getters, which convert
 * nothing: an integer read as a float throws.
 */
#include "frame/MessageModule.h"

namespace Quorvel::Module {

const EventArgs EventArgs::Empty;

namespace {
[[noreturn]] void WrongType(const char* want) { throw MessageError(std::string("payload value is not a ") + want); }
}  // namespace

const std::string& EventValue::GetString() const {
    if (auto* p = std::get_if<std::string>(&v_)) return *p;
    WrongType("string");
}
std::int32_t EventValue::GetInt() const {
    if (auto* p = std::get_if<std::int32_t>(&v_)) return *p;
    WrongType("32-bit integer");
}
float EventValue::GetFloat() const {
    if (auto* p = std::get_if<float>(&v_)) return *p;
    WrongType("float");
}
bool EventValue::GetBool() const {
    if (auto* p = std::get_if<bool>(&v_)) return *p;
    WrongType("boolean");
}

// The tag fills the bytes where Bind keeps the member function pointer. The callable itself is
// never compared, so two handlers with the same key and the default tag 0 count as equal.
MessageHandler MessageHandler::Function(const void* key, Fn fn, std::uintptr_t tag) {
    MessageHandler h;
    h.receiver_ = key;
    h.type_ = &typeid(void);
    std::memcpy(h.method_, &tag, sizeof(tag));
    h.fn_ = std::move(fn);
    return h;
}

bool MessageHandler::operator==(const MessageHandler& o) const {
    return receiver_ == o.receiver_ && type_ && o.type_ && *type_ == *o.type_ &&
           std::memcmp(method_, o.method_, sizeof(method_)) == 0;
}

const std::vector<std::string>& MessageModule::MessageNames() {
    static const std::vector<std::string> names = {
        "RemoveRecord", "EnterLevel",   "SketchSelect",   "FloatMessage",  "FloatDownMessage",
        "CloseHomePanel", "CloseLibraryPanel", "CloseWorksPanel", "WarningDialog", "HighlightTheme",
        "ResetScroll", "RefreshCollection", "ReloadLevel", "SwitchLibraryPanel"};
    return names;
}

void MessageModule::Init() {
    msgDict.clear();
    // Indexing creates the empty list that Lookup expects to find; the clear before it drops
    // handlers added earlier.
    for (const auto& n : MessageNames()) msgDict[n];
}

std::vector<MessageHandler>& MessageModule::Lookup(const std::string& name) {
    auto it = msgDict.find(name);
    if (it == msgDict.end()) {
        Engine::LogError("[MessageModule] unregistered message name: " + name);
        throw MessageError("unregistered message name: " + name);
    }
    return it->second;
}

void MessageModule::AddMessageHandler(const std::string& name, const MessageHandler& handler) {
    Lookup(name).push_back(handler);
}

void MessageModule::RemoveEventHandler(const std::string& name, const MessageHandler& handler) {
    auto& list = Lookup(name);
    // Searching from the back removes the latest of several equal handlers, and only that one. No
    // match changes nothing.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == handler) {
            // A reverse iterator's base() lies one past its element, so it is advanced first to
            // erase the right one.
            list.erase(std::next(it).base());
            return;
        }
    }
}

void MessageModule::PostMessage(const std::string& name, const void* sender, const EventArgs& e) {
    auto& list = Lookup(name);
    if (list.empty()) return;
    const std::vector<MessageHandler> snapshot = list;  // changes during delivery apply to later posts
    for (const auto& h : snapshot) h(sender, e);
}

std::size_t MessageModule::HandlerCount(const std::string& name) const {
    // Unlike Lookup, an unregistered name gives 0 here and does not throw.
    auto it = msgDict.find(name);
    return it == msgDict.end() ? 0 : it->second.size();
}

}  // namespace Quorvel::Module

#pragma once
// The in-process bus of named messages. Only the names registered by Init() can be posted or
// subscribed to; any other name raises MessageError and changes nothing. Delivery is synchronous,
// in registration order, over a snapshot of the handler list taken when the post begins.
//
//   bus->AddMessageHandler("EnterLevel", this, &GalleryFlowCtrl::OnEnterLevel);
//   void GalleryFlowCtrl::OnEnterLevel(const void* sender, const EventArgs& e) {
//       auto& args = e.As<TwoEventArgs>();           // MessageError when the payload is another class
//       std::string level = args.arg1.GetString();   // MessageError when the value is another type
//   }
//   bus->PostMessage("EnterLevel", this, TwoEventArgs(level, 1));
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "frame/Singleton.h"

namespace Quorvel::Module {

// A programming error on the bus: an unregistered name or a payload of the wrong shape.
class MessageError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One payload value: a string, a 32-bit integer, a 32-bit float or a boolean.
class EventValue {
public:
    EventValue() = default;
    EventValue(std::string s) : v_(std::move(s)) {}
    EventValue(const char* s) : v_(std::string(s)) {}
    EventValue(std::int32_t i) : v_(i) {}
    EventValue(float f) : v_(f) {}
    EventValue(bool b) : v_(b) {}
    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    bool IsInt() const { return std::holds_alternative<std::int32_t>(v_); }
    bool IsFloat() const { return std::holds_alternative<float>(v_); }
    bool IsBool() const { return std::holds_alternative<bool>(v_); }
    const std::string& GetString() const;
    std::int32_t GetInt() const;
    float GetFloat() const;
    bool GetBool() const;

private:
    std::variant<std::monostate, std::string, std::int32_t, float, bool> v_;
};

class EventArgs {
public:
    virtual ~EventArgs() = default;
    static const EventArgs Empty;
    // The payload as class T; MessageError when it is another class.
    template <class T>
    const T& As() const {
        if (auto* p = dynamic_cast<const T*>(this)) return *p;
        throw MessageError(std::string("payload is not ") + typeid(T).name());
    }
};

class OneEventArgs : public EventArgs {
public:
    OneEventArgs() = default;
    explicit OneEventArgs(EventValue a) : arg(std::move(a)) {}
    EventValue arg;
};

class TwoEventArgs : public EventArgs {
public:
    TwoEventArgs() = default;
    TwoEventArgs(EventValue a1, EventValue a2) : arg1(std::move(a1)), arg2(std::move(a2)) {}
    EventValue arg1, arg2;
};

// A handler bound to a receiver and a member function; two handlers are equal when both match.
class MessageHandler {
public:
    using Fn = std::function<void(const void* sender, const EventArgs& e)>;
    template <class R>
    static MessageHandler Bind(R* receiver, void (R::*method)(const void*, const EventArgs&)) {
        MessageHandler h;
        h.receiver_ = receiver;
        h.type_ = &typeid(R);
        static_assert(sizeof(method) <= sizeof(h.method_));
        std::memcpy(h.method_, &method, sizeof(method));
        h.fn_ = [receiver, method](const void* s, const EventArgs& e) { (receiver->*method)(s, e); };
        return h;
    }
    // A free-standing handler; `key` identifies it for removal (e.g. the owning object).
    static MessageHandler Function(const void* key, Fn fn, std::uintptr_t tag = 0);
    bool operator==(const MessageHandler& o) const;
    void operator()(const void* sender, const EventArgs& e) const { fn_(sender, e); }

private:
    const void* receiver_ = nullptr;
    const std::type_info* type_ = nullptr;
    unsigned char method_[2 * sizeof(void*)] = {};
    Fn fn_;
};

class MessageModule : public Singleton<MessageModule> {
public:
    // The registered names, in registration order.
    static const std::vector<std::string>& MessageNames();

    void Init();
    void AddMessageHandler(const std::string& name, const MessageHandler& handler);
    template <class R>
    void AddMessageHandler(const std::string& name, R* receiver, void (R::*method)(const void*, const EventArgs&)) {
        AddMessageHandler(name, MessageHandler::Bind(receiver, method));
    }
    void RemoveEventHandler(const std::string& name, const MessageHandler& handler);
    template <class R>
    void RemoveEventHandler(const std::string& name, R* receiver, void (R::*method)(const void*, const EventArgs&)) {
        RemoveEventHandler(name, MessageHandler::Bind(receiver, method));
    }
    void PostMessage(const std::string& name, const void* sender, const EventArgs& e);
    void PostMessage(const std::string& name, const void* sender) { PostMessage(name, sender, EventArgs::Empty); }
    void PostMessage(const std::string& name) { PostMessage(name, nullptr, EventArgs::Empty); }

    std::size_t HandlerCount(const std::string& name) const;

    void Awake() override { Init(); }

private:
    std::vector<MessageHandler>& Lookup(const std::string& name);
    std::map<std::string, std::vector<MessageHandler>> msgDict;
};

}  // namespace Quorvel::Module

#pragma once
// Base of everything that lives in the scene (nodes and components): a unique instance number and
// an "alive" token that weak references and callbacks check, so that work scheduled for an object
// that has been destroyed quietly does nothing.
#include <memory>
#include <string>

namespace Quorvel::Engine {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique among all objects ever created in this process (never reused), positive.
    int GetInstanceID() const { return id_; }
    // Expires when the object is destroyed.
    std::weak_ptr<void> AliveToken() const { return alive_; }
    // True once Destroy was called (the object itself goes away at the end of the frame).
    bool IsDestroyed() const { return destroyRequested_; }

protected:
    Object();
    bool destroyRequested_ = false;

private:
    int id_;
    std::shared_ptr<char> alive_;
};

// Weak reference to a scene object: get() answers nullptr once the object is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p), alive_(p ? p->AliveToken() : std::weak_ptr<void>{}) {}
    T* get() const { return p_ && !alive_.expired() ? p_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

private:
    T* p_ = nullptr;
    std::weak_ptr<void> alive_;
};

}  // namespace Quorvel::Engine

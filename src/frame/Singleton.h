#pragma once
// Process-wide module base. A module is a component on a node of its own that survives scene
// loads; it is reached only through Instance(), which creates it on first use and answers nullptr
// once the application quits or the module's node is destroyed.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/Log.h"
#include "engine/Node.h"

namespace Quorvel::Module {

// "Quorvel.Module.GameModule" for Quorvel::Module::GameModule.
std::string DottedTypeName(const std::type_info& t);

template <class T>
class Singleton : public Engine::Component {
public:
    static T* Instance() {
        if (_applicationIsQutting || Engine::Scene::ApplicationQuitting()) return nullptr;
        std::lock_guard guard(Lock());
        if (!_instance) {
            _instance = Engine::Scene::FindObjectOfType<T>();
            auto all = Engine::Scene::FindObjectsOfType<T>();
            if (all.size() >= 2) return _instance;
            if (!_instance) {
                Engine::Node* n = Engine::Node::Create("Singleton_" + DottedTypeName(typeid(T)));
                n->DontDestroyOnLoad();
                _instance = n->AddComponent<T>();
            } else {
                Engine::LogError("[Singleton] Using instance already created: " + _instance->node()->name());
            }
        }
        return _instance;
    }

    // Test support: forget the instance and the quit flag of this type.
    static void ResetForTesting() {
        std::lock_guard guard(Lock());
        _instance = nullptr;
        _applicationIsQutting = false;
    }
    static bool IsQuitting() { return _applicationIsQutting; }

    void OnApplicationQuit() override { _applicationIsQutting = true; }
    // Modules that override these call the base too.
    void OnDestroy() override {
        _applicationIsQutting = true;
        if (_instance == this) _instance = nullptr;
    }

protected:
    Singleton() = default;

private:
    static std::mutex& Lock() {
        static std::mutex m;
        return m;
    }
    static inline T* _instance = nullptr;
    static inline bool _applicationIsQutting = false;
};

}  // namespace Quorvel::Module

#pragma once
// The ordered registry of the program's singletons. Each singleton is created on first use by
// its accessor and recorded here; FreeAll() frees them in reverse order of creation at the end
// of the run. TZevoObjects are created with ZevoCreate and freed with ZevoFree, so each saves
// its settings once.
//
// Thread: main.

#include "core/Classes_zv.h"

#include <QStringList>
#include <functional>
#include <type_traits>
#include <typeinfo>

class TzvSingletons {
public:
    /// Records a created singleton; free deletes it.
    static void Adopt(const QString& name, std::function<void()> free);
    /// Frees every recorded singleton, newest first. Later accessors create them anew.
    static void FreeAll();
    /// The names of the living singletons, in order of creation.
    static QStringList Names();
};

/// Accessor of a singleton of type T: TzvSingleton<T>::Instance().
template <class T>
class TzvSingleton {
public:
    static T& Instance() {
        if (!instance_) {
            if constexpr (std::is_base_of_v<TZevoObject, T>) {
                instance_ = ZevoCreate<T>();
            } else {
                instance_ = new T();
            }
            TzvSingletons::Adopt(Name(), [] {
                T* object = instance_;
                instance_ = nullptr;
                if constexpr (std::is_base_of_v<TZevoObject, T>)
                    ZevoFree(object);
                else
                    delete object;
            });
        }
        return *instance_;
    }
    /// The instance if it exists, without creating it.
    static T* Existing() { return instance_; }

private:
    static QString Name() {
        if constexpr (std::is_base_of_v<QObject, T>)
            return QString::fromLatin1(T::staticMetaObject.className());
        else
            return QString::fromLatin1(typeid(T).name());
    }
    inline static T* instance_ = nullptr;
};

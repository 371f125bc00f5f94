#pragma once
// TZevoObject: the base of the long-lived non-visual objects. Each is a QObject registered with
// the dispatcher, with a settings section, an update counter and a deferred Changed().
//
// Create every TZevoObject with ZevoCreate<T>(...) (runs AfterConstruction) and free it with
// ZevoFree / TzvObjectPtr (runs Shutdown first, so its settings are saved once).
//
// Thread: the thread that created the object (normally the main thread); Change() may be
// called from any thread.

#include "core/Messages_zv.h"

#include <QObject>
#include <QString>
#include <memory>
#include <utility>

class TZevoObject : public QObject {
    Q_OBJECT
public:
    /// noRegistration: the object receives only messages posted to it directly.
    explicit TZevoObject(bool noRegistration = false, QObject* parent = nullptr);
    ~TZevoObject() override;

    /// Loads the settings when the object stores them, ends construction and delivers one
    /// Changed() on the message loop. Called once, right after the most-derived constructor.
    void AfterConstruction();
    /// Shuts the object down and saves its settings, unless already shut down. Called before
    /// the object is freed.
    void BeforeDestruction();

    /// Saves the settings once and marks the object shut down.
    virtual void Shutdown();
    /// Applies the object's new state. Runs on the object's thread, once per ZM_OBJECTCHANGED.
    virtual void Changed() {}
    /// Reads the section; false when it does not exist (the defaults stay).
    virtual bool LoadSettings();
    /// Writes the section and posts ZM_SETTINGSSAVED, when the object stores settings. A file
    /// that cannot be written is reported once by the settings store (no box, no error raised).
    virtual void SaveSettings();

    void BeginUpdate();
    void EndUpdate();
    /// Posts ZM_OBJECTCHANGED to the object itself unless it is being constructed or updated.
    void Change();

    const QString& Section() const { return section_; }
    bool StoresSettings() const { return storesSettings_; }
    bool IsConstructing() const { return constructing_; }
    bool IsShutDown() const { return shutDown_; }
    int UpdateCount() const { return updateCount_; }

protected:
    /// Handles one message. Subclasses handle their numbers and pass the rest to the base.
    virtual void WndProc(TzvMessage& msg);
    bool event(QEvent* event) override;

    void SetSection(const QString& section) { section_ = section; }
    void SetStoresSettings(bool stores) { storesSettings_ = stores; }

private:
    QString section_;
    bool storesSettings_ = false;
    bool constructing_ = true;
    bool shutDown_ = false;
    bool noRegistration_ = false;
    int updateCount_ = 0;
};

/// Constructs a TZevoObject and runs its AfterConstruction.
template <class T, class... Args>
T* ZevoCreate(Args&&... args) {
    auto* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

/// Shuts a TZevoObject down (saving its settings once) and deletes it.
inline void ZevoFree(TZevoObject* object) {
    if (!object) return;
    object->BeforeDestruction();
    delete object;
}

struct TzvObjectDeleter {
    void operator()(TZevoObject* object) const { ZevoFree(object); }
};
template <class T>
using TzvObjectPtr = std::unique_ptr<T, TzvObjectDeleter>;

template <class T, class... Args>
TzvObjectPtr<T> MakeZevoObject(Args&&... args) {
    return TzvObjectPtr<T>(ZevoCreate<T>(std::forward<Args>(args)...));
}

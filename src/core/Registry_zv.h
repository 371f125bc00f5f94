#pragma once
// The settings store: reads and writes an object's persisted Q_PROPERTYs under a section of the
// settings file (an INI file; a section is a group, a subkey a nested group).
//
// Persisted properties: readable, writable and STORED properties declared below QObject.
//   int, uint, char, short, QChar, colour (int)  -> integer value
//   enumeration (Q_ENUM), bool                   -> member name ("ivMinimized", "True")
//   double, QDateTime                            -> 8-byte IEEE double, binary
//   QString, QVariant                            -> string
//   flags (Q_FLAG, a set)                        -> group of 0/1 values, one per member
//   QByteArray                                   -> binary
//   TzvCollection*                               -> group with "Count" and groups "Item0".."ItemN"
//   other QObject*                               -> group with that object's properties
//   qint64, quint64 and anything else            -> not stored
// Object and collection properties need only be readable: they are read into the object in place.
//
// Thread: the calling thread; several threads may use the store at once (each opens the file).

#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>

/// A collection of persisted objects. Subclasses create items of their own kind.
class TzvCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int Count() const = 0;
    virtual QObject* Item(int index) const = 0;
    /// Appends a new item with default values and returns it.
    virtual QObject* AddItem() = 0;
};

/// Opens the settings file (INI). Each call gives an independent object.
std::unique_ptr<QSettings> OpenSettings();

/// Reads the persisted properties of object from section; false (and nothing changed) when the
/// section does not exist or the file cannot be read (a log line names the file and the reason).
/// A settings file that is readable is read even when it cannot be written.
bool LoadObjectSettings(QObject* object, const QString& section);
/// Writes every persisted property of object into section, in one go. Does nothing (and returns
/// true) while saving is switched off (SetSettingsSaving). When the file cannot be written it
/// returns false and the first such failure of the run is reported once (see SyncSettings);
/// never throws and never asks the user, so nothing waits on it, not even the program's end.
bool SaveObjectSettings(QObject* object, const QString& section);
/// Writes settings to its file. On failure returns false and, the first time in the run, says
/// that settings cannot be saved and why (the file and the system's reason) in the log, on
/// standard error and in the main window's status bar (ZM_STATUSTEXT); never a message box.
bool SyncSettings(QSettings& settings);
/// Why file cannot be written, in the system's words ("Read-only file system"); empty when
/// nothing stands in the way.
QString SettingsWriteProblem(const QString& file);

/// Switches saving of object settings on (the default) or off for the whole process. Programs
/// that read the user's settings but must never change them (ZevoTool) switch it off first.
void SetSettingsSaving(bool enabled);
bool SettingsSavingEnabled();

/// True when the group path ("A" or "A/B") exists in settings.
bool SettingsGroupExists(QSettings& settings, const QString& path);

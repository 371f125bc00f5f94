/*
 * Maps an object's Q_PROPERTYs to QSettings keys by walking its meta-object. WriteProperty and
 * ReadProperty choose an encoding by property kind, and recurse through ObjectValue into child
 * objects and TzvCollection items as nested groups. LoadObjectSettings checks the file before
 * reading a section. SaveObjectSettings writes a section and passes the result to SyncSettings,
 * which reports the run's first failed save once, in the log, on standard error and as a posted
 * ZM_STATUSTEXT. A process-wide flag can switch saving off.
 */
#include "core/Registry_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/RegularFile_zv.h"
#include "core/Util_zv.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QMetaEnum>
#include <QMetaProperty>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
const QString kModule = QStringLiteral("Settings");

// Stores the raw in-memory bytes of the double, so BytesDouble reads back exactly the value
// written.
QByteArray DoubleBytes(double value) {
    QByteArray bytes(8, Qt::Uninitialized);
    std::memcpy(bytes.data(), &value, 8); // little-endian on every platform we build for
    return bytes;
}

bool BytesDouble(const QVariant& stored, double& value) {
    const QByteArray bytes = stored.toByteArray();
    // Anything not exactly eight bytes, such as a text value, is rejected and the property is left
    // unchanged.
    if (bytes.size() != 8) return false;
    std::memcpy(&value, bytes.constData(), 8);
    return true;
}

// Integer kinds that fit in int; 64-bit types are not listed, so they match no branch and are not
// stored.
bool IsIntegerType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar: return true;
    default: return false;
    }
}

// Non-null only when the property's type is a QObject pointer and it points at an object; a null
// child falls through to the value branches, which match no pointer type.
QObject* ObjectValue(const QMetaProperty& prop, QObject* object) {
    if (!(prop.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    return prop.read(object).value<QObject*>();
}

void WriteProperties(QSettings& s, QObject* object);
void ReadProperties(QSettings& s, QObject* object);

void WriteCollection(QSettings& s, const QString& name, TzvCollection* collection) {
    s.beginGroup(name);
    // Old Item groups are removed first, so a collection that shrank from 5 items to 3 leaves no
    // Item3 or Item4 behind.
    for (const QString& group : s.childGroups())
        if (group.startsWith(QLatin1String("Item"), Qt::CaseInsensitive)) s.remove(group);
    s.setValue(QStringLiteral("Count"), collection->Count());
    for (int i = 0; i < collection->Count(); ++i) {
        s.beginGroup(QStringLiteral("Item%1").arg(i));
        WriteProperties(s, collection->Item(i));
        s.endGroup();
    }
    s.endGroup();
}

void ReadCollection(QSettings& s, const QString& name, TzvCollection* collection) {
    s.beginGroup(name);
    bool ok = false;
    // A missing or non-numeric Count leaves ok false, and then no items are added.
    const int count = s.contains(QStringLiteral("Count")) ? s.value(QStringLiteral("Count")).toInt(&ok) : 0;
    if (ok) {
        const QStringList groups = s.childGroups();
        // Items are appended to what the collection already holds. An absent ItemN group is
        // skipped, so the items after a gap move down one index.
        for (int i = 0; i < count; ++i) {
            const QString item = QStringLiteral("Item%1").arg(i);
            if (!groups.contains(item)) continue;
            s.beginGroup(item);
            ReadProperties(s, collection->AddItem());
            s.endGroup();
        }
    }
    s.endGroup();
}

void WriteProperty(QSettings& s, QObject* object, const QMetaProperty& prop) {
    const QString name = QString::fromLatin1(prop.name());
    // Child objects need not be writable or STORED: their own properties are written in place,
    // under a group named after the property.
    if (QObject* child = ObjectValue(prop, object)) {
        if (auto* collection = qobject_cast<TzvCollection*>(child)) {
            WriteCollection(s, name, collection);
        } else {
            s.beginGroup(name);
            WriteProperties(s, child);
            s.endGroup();
        }
        return;
    }
    // The writable and STORED checks apply only to value properties.
    if (!prop.isWritable() || !prop.isStored()) return;
    const QVariant value = prop.read(object);
    const int id = prop.metaType().id();
    if (prop.isFlagType()) {
        const QMetaEnum e = prop.enumerator();
        const int flags = value.toInt();
        s.beginGroup(name);
        for (int k = 0; k < e.keyCount(); ++k) {
            const int bit = e.value(k);
            // A member gets 1 only when all its bits are set. With A=1, B=2, AB=3 and value 1, A
            // is 1 and B and AB are 0. A zero-valued member is always 0.
            s.setValue(QString::fromLatin1(e.key(k)), bit != 0 && (flags & bit) == bit ? 1 : 0);
        }
        s.endGroup();
    } else if (prop.isEnumType()) {
        // An integer that names no member gives an empty key text.
        s.setValue(name, QString::fromLatin1(prop.enumerator().valueToKey(value.toInt())));
    } else if (id == QMetaType::Bool) {
        s.setValue(name, value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    } else if (IsIntegerType(id)) {
        s.setValue(name, value.toInt());
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        s.setValue(name, DoubleBytes(value.toDouble()));
    } else if (id == QMetaType::QDateTime) {
        // Date-times go through DateTimeToDouble and are stored in the same 8-byte form as
        // doubles.
        s.setValue(name, DoubleBytes(DateTimeToDouble(value.toDateTime())));
    } else if (id == QMetaType::QString || id == QMetaType::QVariant) {
        s.setValue(name, value.toString());
    } else if (id == QMetaType::QByteArray) {
        s.setValue(name, value.toByteArray());
    }
}

void ReadProperty(QSettings& s, QObject* object, const QMetaProperty& prop) {
    const QString name = QString::fromLatin1(prop.name());
    if (QObject* child = ObjectValue(prop, object)) {
        // A missing group leaves the child object with its current values.
        if (!SettingsGroupExists(s, name)) return;
        if (auto* collection = qobject_cast<TzvCollection*>(child)) {
            ReadCollection(s, name, collection);
        } else {
            s.beginGroup(name);
            ReadProperties(s, child);
            s.endGroup();
        }
        return;
    }
    if (!prop.isWritable()) return;
    const int id = prop.metaType().id();
    if (prop.isFlagType()) {
        // A missing flags group keeps the current value. When the group exists, a member key
        // absent from it counts as 0, so the property is rebuilt from the stored keys alone.
        if (!SettingsGroupExists(s, name)) return;
        const QMetaEnum e = prop.enumerator();
        int flags = 0;
        s.beginGroup(name);
        for (int k = 0; k < e.keyCount(); ++k)
            if (s.value(QString::fromLatin1(e.key(k))).toInt() != 0) flags |= e.value(k);
        s.endGroup();
        prop.write(object, flags);
        return;
    }
    if (!s.contains(name)) return;
    const QVariant stored = s.value(name);
    if (prop.isEnumType()) {
        const QMetaEnum e = prop.enumerator();
        const QString text = stored.toString();
        // Starts at the first member's value (0 for an empty enumeration). Each case-insensitive
        // key match overwrites it, so the last match wins.
        int value = e.keyCount() > 0 ? e.value(0) : 0;
        for (int k = 0; k < e.keyCount(); ++k)
            if (text.compare(QLatin1String(e.key(k)), Qt::CaseInsensitive) == 0) value = e.value(k);
        prop.write(object, value);
    } else if (id == QMetaType::Bool) {
        // An enumeration text that names no member gives the first member, False.
        prop.write(object, stored.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    } else if (IsIntegerType(id)) {
        bool ok = false;
        // An INI file reads values back as text, so integers are parsed from the string; an
        // unparsable value is ignored.
        const int value = stored.toString().toInt(&ok);
        if (ok) prop.write(object, value);
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        double value;
        if (BytesDouble(stored, value)) prop.write(object, value);
    } else if (id == QMetaType::QDateTime) {
        double value;
        if (BytesDouble(stored, value)) prop.write(object, DoubleToDateTime(value));
    } else if (id == QMetaType::QString || id == QMetaType::QVariant) {
        prop.write(object, stored.toString());
    } else if (id == QMetaType::QByteArray) {
        prop.write(object, stored.toByteArray());
    }
}

template <class F>
void ForEachProperty(QObject* object, F f) {
    const QMetaObject* meta = object->metaObject();
    // Starting at QObject's own property count skips objectName and the other inherited QObject
    // properties, so only properties declared in subclasses are visited.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty prop = meta->property(i);
        if (prop.isReadable()) f(prop);
    }
}

void WriteProperties(QSettings& s, QObject* object) {
    ForEachProperty(object, [&](const QMetaProperty& prop) { WriteProperty(s, object, prop); });
}

void ReadProperties(QSettings& s, QObject* object) {
    ForEachProperty(object, [&](const QMetaProperty& prop) { ReadProperty(s, object, prop); });
}
} // namespace

std::unique_ptr<QSettings> OpenSettings() {
    // Each call builds a separate QSettings on SettingsFilePath() in INI format; callers share no
    // object.
    return std::make_unique<QSettings>(SettingsFilePath(), QSettings::IniFormat);
}

bool SettingsGroupExists(QSettings& settings, const QString& path) {
    // The empty path stands for the root group, which always exists.
    if (path.isEmpty()) return true;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    int opened = 0;
    bool exists = true;
    // Each part must be a child of the group opened before it: "A/B" opens A, then looks for B
    // inside it.
    for (const QString& part : parts) {
        if (!settings.childGroups().contains(part)) {
            exists = false;
            break;
        }
        settings.beginGroup(part);
        ++opened;
    }
    while (opened-- > 0) settings.endGroup();
    return exists;
}

bool LoadObjectSettings(QObject* object, const QString& section) {
    auto s = OpenSettings();
    const QString file = s->fileName();
    const QString part = section.isEmpty() ? QStringLiteral("the root") : section;
    // A file that exists but does not parse is logged and not read.
    if (s->status() == QSettings::FormatError) {
        WriteLog(QStringLiteral("Error! The settings file %1 is not in settings format; using defaults for %2")
                     .arg(file, part),
                 kModule);
        return false;
    }
    // A missing file returns false without a log line.
    if (!QFileInfo::exists(file)) return false;
    // After a failed save the file is marked unwritable (AccessError), yet it still reads.
    if (const auto problem = RegularFileProblem(file)) {
        WriteLog(QStringLiteral("Error! Cannot read the settings file %1: %2; using defaults for %3")
                     .arg(file, *problem, part),
                 kModule);
        return false;
    }
    // Nothing is read when the root has no keys or the named section is absent, so the object
    // keeps its current values.
    if (section.isEmpty() ? s->allKeys().isEmpty() : !SettingsGroupExists(*s, section)) return false;
    if (!section.isEmpty()) s->beginGroup(section);
    ReadProperties(*s, object);
    return true;
}

namespace {
std::atomic<bool> gSavingEnabled{true};
// Set by the first failed sync and never cleared, so later failures only return false.
std::atomic_flag gSaveProblemReported = ATOMIC_FLAG_INIT;
} // namespace

void SetSettingsSaving(bool enabled) { gSavingEnabled = enabled; }

bool SettingsSavingEnabled() { return gSavingEnabled; }

QString SettingsWriteProblem(const QString& file) {
    const QFileInfo info(file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // Checks, in order: write access to the folder, write access to an existing file, a folder in
    // the file's place, then a real open through QSaveFile. That open is cancelled, so the file
    // itself is untouched.
    if (::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("cannot write in the folder %1: %2")
            .arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    if (info.exists() && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (info.isDir()) return QStringLiteral("a folder stands where the file should be");
    QSaveFile probe(file);
    if (!probe.open(QIODevice::WriteOnly)) return probe.errorString();
    probe.cancelWriting();
    return {};
}

bool SyncSettings(QSettings& settings) {
    settings.sync();
    // Success needs both a clean status and a writable file.
    if (settings.status() == QSettings::NoError && settings.isWritable()) return true;
    if (gSaveProblemReported.test_and_set()) return false;
    QString reason = SettingsWriteProblem(settings.fileName());
    // When every probe passes but the sync still failed, a general reason is used.
    if (reason.isEmpty()) reason = QStringLiteral("the file could not be written (is the disk full?)");
    // Kept for the rest of the run: the status text is posted, not copied.
    static QString notice;
    notice = QStringLiteral("Settings cannot be saved to %1: %2. Changed settings will not be kept.")
                 .arg(settings.fileName(), reason);
    WriteLog(QStringLiteral("Error! ") + notice, kModule);
    std::fprintf(stderr, "Zevo: %s\n", qPrintable(notice));
    PostToAll(ZM_STATUSTEXT, 0, LPARAM(notice.utf16()));
    return false;
}

bool SaveObjectSettings(QObject* object, const QString& section) {
    // With saving off, returns true without opening the file, so callers see no failure.
    if (!gSavingEnabled) return true;
    auto s = OpenSettings();
    // Properties are written under the section, and SyncSettings then flushes them and reports any
    // failure.
    if (!section.isEmpty()) s->beginGroup(section);
    WriteProperties(*s, object);
    if (!section.isEmpty()) s->endGroup();
    return SyncSettings(*s);
}

/*
 * Declares the application-wide settings object, a TZevoObject whose settings live in the section
 * "Application". Each setting is a public field exposed through Q_PROPERTY, so Qt's meta-object
 * system can reach it by name, and all but two of them use MEMBER access. ShellFilesMenu and
 * ShellFileTypes go through setters instead. Those setters emit a signal for the shell
 * integration, but only when the value actually changes after construction.
 */
#pragma once
// TzvAppSettings: the application-wide settings (section "Application").
//
// Thread: main.

#include "core/Classes_zv.h"
#include "core/Types_zv.h"

class TzvAppSettings : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(double LastUpdateCheck MEMBER LastUpdateCheck)
    Q_PROPERTY(QString LastSearchPath MEMBER LastSearchPath)
    Q_PROPERTY(QString LastOpenPath MEMBER LastOpenPath)
    Q_PROPERTY(QString LastExportPath MEMBER LastExportPath)
    Q_PROPERTY(bool StartupPlay MEMBER StartupPlay)
    Q_PROPERTY(bool ShowStatusbarHints MEMBER ShowStatusbarHints)
    Q_PROPERTY(zv::TzvDefaultAction DefaultEnterAction MEMBER DefaultEnterAction)
    Q_PROPERTY(zv::TzvDefaultAction DefaultDblClickAction MEMBER DefaultDblClickAction)
    Q_PROPERTY(zv::TzvItemVisibility TrayVisible MEMBER TrayVisible)
    Q_PROPERTY(bool TrayBalloonHints MEMBER TrayBalloonHints)
    Q_PROPERTY(zv::TzvItemVisibility DeskbandVisible MEMBER DeskbandVisible)
    Q_PROPERTY(bool DeskbandAnalyzer MEMBER DeskbandAnalyzer)
    Q_PROPERTY(bool ShellDragDrop MEMBER ShellDragDrop)
    Q_PROPERTY(bool ShellFilesMenu READ ShellFilesMenu WRITE SetShellFilesMenu)
    Q_PROPERTY(bool ShellDirsMenu MEMBER ShellDirsMenu)
    Q_PROPERTY(zv::TzvFileTypes ShellFileTypes READ ShellFileTypes WRITE SetShellFileTypes)
    Q_PROPERTY(QString SkinName MEMBER SkinName)
    Q_PROPERTY(QString GridFontName MEMBER GridFontName)
    Q_PROPERTY(int GridTextColor MEMBER GridTextColor)
    Q_PROPERTY(int GridTextPlayingColor MEMBER GridTextPlayingColor)
    Q_PROPERTY(int GridTextNewColor MEMBER GridTextNewColor)
    Q_PROPERTY(int GridTextMissingColor MEMBER GridTextMissingColor)
    Q_PROPERTY(int GridTextErrorColor MEMBER GridTextErrorColor)
    Q_PROPERTY(bool GridCustomBGColors MEMBER GridCustomBGColors)
    Q_PROPERTY(int GridOddRowBGColor MEMBER GridOddRowBGColor)
    Q_PROPERTY(int GridEvenRowBGColor MEMBER GridEvenRowBGColor)
    Q_PROPERTY(zv::TzvGroupRowStyle GridGroupRowStyle MEMBER GridGroupRowStyle)
    Q_PROPERTY(bool KeyboardHook MEMBER KeyboardHook)

public:
    TzvAppSettings();
    /// The one instance, created on first use (main thread).
    static TzvAppSettings& Instance();

    bool ShellFilesMenu() const { return ShellFilesMenu_; }
    // Returns without effect when the value is unchanged. It emits ShellFilesMenuApplied only once
    // construction has ended: AfterConstruction loads the settings while IsConstructing() is still
    // true, so the stored value that arrives at startup sets the field silently.
    void SetShellFilesMenu(bool value);
    zv::TzvFileTypes ShellFileTypes() const { return ShellFileTypes_; }
    // Follows the same rule as SetShellFilesMenu: an unchanged value, or one loaded during
    // construction, emits nothing.
    void SetShellFileTypes(zv::TzvFileTypes value);

    double LastUpdateCheck = 0;
    QString LastSearchPath;
    QString LastOpenPath;
    QString LastExportPath;
    bool StartupPlay = false;
    bool ShowStatusbarHints = true;
    zv::TzvDefaultAction DefaultEnterAction = zv::dacPlay;
    zv::TzvDefaultAction DefaultDblClickAction = zv::dacPlay;
    zv::TzvItemVisibility TrayVisible = zv::ivMinimized;
    bool TrayBalloonHints = true;
    zv::TzvItemVisibility DeskbandVisible = zv::ivAlways;
    bool DeskbandAnalyzer = true;
    bool ShellDragDrop = true;
    bool ShellDirsMenu = false;
    QString SkinName = QStringLiteral("Black");
    QString GridFontName = QStringLiteral("Tahoma");
    // The colour fields hold the stored 32-bit form that ColorFromStored reads: red in the low
    // byte, then green, then blue, with a top byte of 0xFF marking a system colour.
    int GridTextColor = 10900224;
    int GridTextPlayingColor = 0;
    int GridTextNewColor = 32768;
    int GridTextMissingColor = 8421504;
    int GridTextErrorColor = 255;
    bool GridCustomBGColors = false;
    // ColorFromStored sends the low byte 5 of this value to the palette's Base colour.
    int GridOddRowBGColor = static_cast<int>(0xFF000005u); // the system window colour
    int GridEvenRowBGColor = 16381426;
    zv::TzvGroupRowStyle GridGroupRowStyle = zv::grsOffice11;
    bool KeyboardHook = true;

signals:
    /// The user switched the file context-menu entry; the shell integration applies it.
    void ShellFilesMenuApplied(bool enabled);
    /// The user changed the associated file types; the shell integration applies them.
    void ShellFileTypesApplied(zv::TzvFileTypes types);

private:
    // Starts true. A value loaded at startup passes through SetShellFilesMenu while construction
    // is still running, so no signal reports it.
    bool ShellFilesMenu_ = true;
    zv::TzvFileTypes ShellFileTypes_;
};

#pragma once
// TzvBaseForm: the base of every embedded panel (lists, player, gadgets, tag editor) and of the
// program's own dialogs. It registers with the dispatcher under its class name while it exists,
// receives messages through WndProc, refuses to close while still being constructed, frees
// itself when closed, and posts itself ZM_FORMSHOWN when shown so a panel can size itself once
// it is really on screen (AfterShow).
//
// Files dropped from a file manager are accepted when the window wants them (SetAcceptsDroppedFiles)
// and the ShellDragDrop setting is on; the setting is re-read on ZM_APPSETTINGSCHANGED.
//
// Thread: main.

#include "core/Messages_zv.h"
#include "ui/FormInterfaces_zv.h"

#include <QWidget>

class TzvBaseForm : public QWidget, public IzvBaseForm {
    Q_OBJECT
public:
    explicit TzvBaseForm(QWidget* parent = nullptr);
    ~TzvBaseForm() override;

    /// Creates a panel of type T embedded in host: child of host, filling it, visible.
    template <class T, class... Args> static T* CreateEmbedded(QWidget* host, Args&&... args) {
        auto* form = new T(std::forward<Args>(args)...);
        form->Embed(host);
        form->FinishCreating();
        return form;
    }

    bool IsCreating() const { return creating_; }
    /// Ends the construction phase; called by CreateEmbedded, or by whoever builds the form.
    void FinishCreating() { creating_ = false; }
    /// Puts the form into host as a child that fills it, and shows it.
    void Embed(QWidget* host);

    bool AcceptsDroppedFiles() const { return acceptsDroppedFiles_; }

protected:
    /// Handles one dispatcher message. Subclasses handle their numbers and pass the rest here.
    virtual void WndProc(TzvMessage& msg);
    /// Runs once per showing, after the window is on screen.
    virtual void AfterShow() {}
    void SetAcceptsDroppedFiles(bool accepts);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateDropAcceptance();

    bool creating_ = true;
    bool acceptsDroppedFiles_ = false;
};

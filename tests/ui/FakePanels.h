#pragma once
// Small panels that stand in for the real list windows and gadgets in the window tests: they
// answer the main window's interfaces from plain fields and count what was asked of them.

#include "library/GridView_zv.h"
#include "library/Track_zv.h"
#include "ui/BaseForm_zv.h"
#include "ui/FormInterfaces_zv.h"

class FakeGrid : public IzvGridView {
public:
    TzvTrackList* List() const override { return nullptr; }
    TzvTrack* FocusedRecord() const override { return focused ? const_cast<TzvTrack*>(&track) : nullptr; }
    std::vector<TzvTrack*> SelectedRecords() const override { return {}; }
    void DeleteFocusedRow() override {}
    bool FocusRecord(TzvTrack*) override { return false; }
    bool focused = false;
    TzvTrack track;
};

class FakeList : public TzvBaseForm, public IzvDataForm, public IzvFilter, public IzvNewStatus {
public:
    int SelectedCount() const override { return selected; }
    QString ListName() const override { return name; }
    QString ListCaption() const override { return caption; }
    IzvGridView* GridView() const override { return const_cast<FakeGrid*>(&grid); }
    int ShownCount() const override { return shown; }
    int TotalCount() const override { return total; }
    void SetFilterText(const QString& text) override {
        filter = text;
        ++filterCalls;
    }
    QString FilterText() const override { return filter; }
    bool CanClearNewStatus() const override { return selected > 0; }
    void ClearNewStatus() override {}

    QString name = QStringLiteral("Database");
    QString caption = QStringLiteral("Music files");
    int selected = 0, shown = 0, total = 0;
    FakeGrid grid;
    QString filter;
    int filterCalls = 0;
};

/// A gadget or right panel that only exists.
class FakePanel : public TzvBaseForm {};

#pragma once
// A workspace that records what the app asked of it.

#include "ports/Workspace.h"

#include <QList>

namespace sorv::app {

class FakeWorkspace : public Workspace {
  public:
    void showMainWindow() override { ++shown; }
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return openSucceeds;
    }

    int shown = 0;
    QList<QUrl> opened;
    bool openSucceeds = true;
};

} // namespace sorv::app

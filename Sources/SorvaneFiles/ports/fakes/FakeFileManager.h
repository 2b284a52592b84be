#pragma once
// A file manager that records what it was asked to show.

#include "ports/FileManager.h"

#include <QStringList>

namespace sorv::app {

class FakeFileManager : public FileManager {
  public:
    void reveal(const QString& path) override { revealed.append(path); }
    QStringList revealed;
};

} // namespace sorv::app

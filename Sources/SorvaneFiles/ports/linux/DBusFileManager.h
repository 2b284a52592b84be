#pragma once
// The file manager through org.freedesktop.FileManager1 on the session bus, called
// without waiting; where no file manager answers, the item's folder is opened instead.

#include "ports/FileManager.h"

namespace sorv::app {

class DBusFileManager : public FileManager {
  public:
    void reveal(const QString& path) override;
};

} // namespace sorv::app

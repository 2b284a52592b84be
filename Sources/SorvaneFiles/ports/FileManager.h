#pragma once
// The user's file manager. Main thread only; never blocks on it.

#include <QString>

namespace sorv::app {

class FileManager {
  public:
    virtual ~FileManager() = default;
    /// Shows the item selected in a file-manager window.
    virtual void reveal(const QString& path) = 0;
};

} // namespace sorv::app

#pragma once
// The engine's one thrown error, and the records of what a scan found and left alone.
//
// `SorvError` is thrown when a whole operation cannot go ahead (a missing or protected
// folder, a journal that cannot record the run, a busy folder...). Inside the executor a
// single item's failure is also a `SorvError`, caught and recorded on its journal row.
// `what()` is the sentence shown to the user, unchanged by either program; it names a
// folder or item by its last path component only. Value types: any thread may use them.

#include "model/FileItem.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace sorv {

class SorvError : public std::exception {
  public:
    /// The cases, in their fixed order.
    enum class Code {
        missingFolder,      // payload: the folder's path
        protectedFolder,    // payload: the whole sentence shown
        journalUnavailable, // payload: the detail appended to the fixed sentence
        noTrash,            // payload: the item's name (not shown)
        noAccess,           // payload: the folder's path
        missingItem,        // payload: the item's path
        busy,               // no payload
        noSuchRun,          // no payload
    };

    static SorvError missingFolder(std::string path) { return {Code::missingFolder, std::move(path)}; }
    static SorvError protectedFolder(std::string message) {
        return {Code::protectedFolder, std::move(message)};
    }
    static SorvError journalUnavailable(std::string detail) {
        return {Code::journalUnavailable, std::move(detail)};
    }
    static SorvError noTrash(std::string itemName) { return {Code::noTrash, std::move(itemName)}; }
    static SorvError noAccess(std::string path) { return {Code::noAccess, std::move(path)}; }
    static SorvError missingItem(std::string path) { return {Code::missingItem, std::move(path)}; }
    static SorvError busy() { return {Code::busy, {}}; }
    static SorvError noSuchRun() { return {Code::noSuchRun, {}}; }

    Code code() const { return m_code; }
    const std::string& payload() const { return m_payload; }

    /// The message shown to the user; never empty.
    const std::string& errorDescription() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

    /// Same case with the same payload (the message follows from both).
    bool operator==(const SorvError& other) const {
        return m_code == other.m_code && m_payload == other.m_payload;
    }

  private:
    SorvError(Code code, std::string payload);
    Code m_code;
    std::string m_payload;
    std::string m_message;
};

/// One item or folder left alone, with the sentence that tells the user why.
struct SkippedItem {
    std::string url;
    std::string reason;

    /// The path, "|" and the reason: one item may be listed twice only for two reasons.
    std::string id() const { return url + "|" + reason; }
    bool operator==(const SkippedItem&) const = default;
};

/// What one scan found: the items that may be tidied (in listing order), the items left
/// alone that the user is told about, and how many were left alone without a word.
struct ScanResult {
    std::vector<FileItem> items;
    std::vector<SkippedItem> skipped;
    int quietSkipped = 0;
};

} // namespace sorv

template <> struct std::hash<sorv::SkippedItem> {
    size_t operator()(const sorv::SkippedItem& s) const noexcept { return std::hash<std::string>{}(s.id()); }
};

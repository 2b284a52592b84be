#pragma once
// Rule files: a setup's rules (and optionally the setup itself) as a small JSON document
// with the extension "sorvrules" and the format tag "sorvane-files-rules", for carrying
// rules between setups, computers and people.
//
// Unlike the database, a rule file writes dates as ISO-8601 texts ("2026-01-31T09:15:00Z"),
// the setup inside too, and never carries bookmarks or the last-run date. Reading refuses
// anything that is not exactly such a document with `ImportError`, whose `what()` is the
// sentence shown to the user. Nothing here touches the disk: the caller reads and writes
// the bytes. Plain values; any thread may use them.

#include "model/Profile.h"
#include "model/Rule.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct RuleFile {
    static constexpr std::string_view kFormat = "sorvane-files-rules";
    static constexpr std::int64_t kCurrentVersion = 1;
    static constexpr std::string_view kFileExtension = "sorvrules"; // without the dot

    class ImportError : public std::exception {
      public:
        enum class Code { tooNew, notARuleFile };

        static ImportError tooNew(std::int64_t version);
        static ImportError notARuleFile();

        Code code() const { return m_code; }
        /// The file's version, for `tooNew`.
        std::int64_t version() const { return m_version; }
        const char* what() const noexcept override { return m_message.c_str(); }

      private:
        ImportError(Code code, std::int64_t version, std::string message)
            : m_code(code), m_version(version), m_message(std::move(message)) {}
        Code m_code;
        std::int64_t m_version;
        std::string m_message;
    };

    std::string format{kFormat};
    std::int64_t version = kCurrentVersion;
    DateTime exported;
    std::vector<Rule> rules;
    std::optional<Profile> profile; // the source setup, without bookmarks and lastRun

    RuleFile() = default;
    /// A file made now from `rules` as they are (built-in and disabled ones included) and,
    /// when given, a copy of `setup` with its bookmarks and last-run date cleared.
    RuleFile(std::vector<Rule> rules, std::optional<Profile> setup);

    /// Pretty-printed UTF-8 JSON with sorted keys, plain slashes and ISO-8601 dates.
    /// Throws JsonError only for values JSON cannot hold (invalid UTF-8 in a text).
    [[nodiscard]] std::string encoded() const;

    /// Reads a document. Throws ImportError: `notARuleFile` for anything that is not a rule
    /// file (the reason is dropped), `tooNew` for a version above kCurrentVersion.
    [[nodiscard]] static RuleFile decode(std::string_view bytes);

    /// The user rules of the file, each under a new rule id (built-in rules are never
    /// imported); condition and action ids are kept.
    [[nodiscard]] static std::vector<Rule> importableRules(const RuleFile& file);
    /// Puts the importable rules at the top of `setup`'s rules, in order; returns how many.
    /// Does not save the setup.
    static std::size_t importRules(const RuleFile& file, Profile& setup);

    bool operator==(const RuleFile&) const = default;
};

} // namespace sorv

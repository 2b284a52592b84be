#pragma once
// Where the update manifest comes from: one request per check, and the key its signature
// must verify against. Main thread only.

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

namespace sorv::app {

class UpdateSource {
  public:
    using Done = std::function<void(std::optional<QByteArray> body)>;
    virtual ~UpdateSource() = default;

    /// Asks for the manifest, sending `userAgent` and nothing that tells about the user.
    /// `done` runs once, later, on the main thread: with the body of a successful answer,
    /// or absent on any failure (no network, time-out, another status, a body too large).
    virtual void fetch(const QByteArray& userAgent, Done done) = 0;
    /// The Ed25519 public key (standard base64) the manifest's signature is checked with.
    virtual std::string publicKey() const = 0;
};

} // namespace sorv::app

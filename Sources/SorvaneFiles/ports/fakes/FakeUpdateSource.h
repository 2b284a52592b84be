#pragma once
// An update source that answers what the test put in `answer`, on the next turn of the
// event loop, and counts the requests.

#include "ports/UpdateSource.h"

#include <QTimer>

namespace sorv::app {

class FakeUpdateSource : public UpdateSource {
  public:
    void fetch(const QByteArray& userAgent, Done done) override {
        ++requests;
        lastUserAgent = userAgent;
        QTimer::singleShot(0, [done = std::move(done), body = answer] { done(body); });
    }
    std::string publicKey() const override { return key; }

    std::optional<QByteArray> answer;
    std::string key;
    int requests = 0;
    QByteArray lastUserAgent;
};

} // namespace sorv::app

/*
 * Finds programs and folders through paths set at build time, and runs the portal helper as a
 * child process steered through its standard input and output.
 */
#include "AppTestSupport.h"

#include <QDir>

namespace sorv::app::test {

QString appPath() {
    return QStringLiteral(SORV_APP_PATH);
}

QString helperPath(const QString& name) {
    return QStringLiteral(SORV_APP_TEST_BIN_DIR) + "/" + name;
}

QString screenshotDir() {
    const QString dir = QStringLiteral(SORV_SCREENSHOTS);
    QDir().mkpath(dir);
    return dir;
}

PortalStandIn::PortalStandIn(uint scheme, QObject* parent) : QObject(parent) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(helperPath("PortalStandIn"), {QString::number(scheme)});
    if (!m_process.waitForStarted(5000)) return;
    // Ends at "ready", or after five seconds without output, which leaves isReady() false.
    while (!m_ready && m_process.waitForReadyRead(5000))
        m_ready = m_process.readAll().contains("ready");
}

PortalStandIn::~PortalStandIn() {
    // The helper quits at the end of its input; it is killed if that takes over three seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) m_process.kill();
    m_process.waitForFinished(1000);
}

void PortalStandIn::setScheme(uint scheme) {
    m_process.write(QByteArray("scheme ") + QByteArray::number(scheme) + "\n");
    m_process.waitForBytesWritten(1000);
}

} // namespace sorv::app::test

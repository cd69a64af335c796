#pragma once

class QTcpServer;

namespace dravnik::receivers {

// After an accept error it does not take for a passing one (no file
// descriptor left, say), a QTcpServer stops accepting for good. This makes
// the server try again a moment later, for as long as it listens.
void resumeAcceptingAfterErrors(QTcpServer& server);

} // namespace dravnik::receivers

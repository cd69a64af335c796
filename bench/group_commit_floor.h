#pragma once

// The group-commit floor: a bare epoll loop that does what the console's
// group commit does at its best. The reports every turn of the loop brought
// in go to the file in one write and one fdatasync, and only then is each
// answered, every connection's answers in one send. Prints "listening
// 127.0.0.1:PORT" once bound and runs until killed; returns a failure status.
int serveGroupCommit(const char* path, unsigned port);

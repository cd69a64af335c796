#pragma once

namespace dravnik::app {

// The window shows a flood of changes at most this often: each view takes
// the newest state once per frame, so a storm of reports costs it one update
// a frame instead of one per report, and the panels' answers do not wait.
constexpr int kRedrawMilliseconds = 40;

} // namespace dravnik::app

#pragma once

// Makes the message sink show real message boxes, owned by the application's active window.
namespace MessageBoxSink {
void install();
}  // namespace MessageBoxSink

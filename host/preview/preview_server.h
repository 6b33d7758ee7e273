// The preview's HTTP server, on the loopback address only. Every request must carry this
// run's token (?token=...) and a Host header of "127.0.0.1:PORT" or "localhost:PORT", or it
// is refused with 403. What it answers (docs/preview.md has the details):
//   GET  /              the page; /page.css and /page.js beside it
//   GET  /panel         the panel as JSON (panel_json.h)
//   POST /settings      a JSON object of data names and values, applied as a scene file's
//                       "settings" are: 200 {"warnings": [...]}, or 400 {"error", "key",
//                       "message"} with the scene file's message, changing nothing
//   GET  /preview.png   the latest finished pass
//   GET  /status        what the render is doing (ProgressivePreview::status)
//   GET  /events        server-sent events, one "refinement" per finished pass
//   POST /save          writes the scene as --save-scene would, to the one file given when
//                       the server was made (409 when there is none)
// It reads no file; it writes none but that one, and only on POST /save.
#pragma once

#include <memory>
#include <string>

#include "host/preview/progressive_preview.h"

namespace horizel::host {

class PreviewServer {
 public:
  // `savePath`: where POST /save writes, or empty for nowhere.
  PreviewServer(ProgressivePreview &preview, std::string savePath);
  ~PreviewServer();
  PreviewServer(const PreviewServer &) = delete;
  PreviewServer &operator=(const PreviewServer &) = delete;

  // Binds 127.0.0.1 on `port`, or on a free port when it is 0; returns the port. Throws
  // std::runtime_error when it cannot.
  int bind(int port);
  // The address to open: "http://127.0.0.1:PORT/?token=TOKEN".
  std::string address() const;
  // Answers requests until stop(); false when the server could not listen.
  bool run();
  // Whether run() is accepting connections (stop() before then does not stop it).
  bool running() const;
  // Ends run() (from any thread): open event streams end, requests in hand are finished.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace horizel::host

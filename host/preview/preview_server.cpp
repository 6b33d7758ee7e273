#include "host/preview/preview_server.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "host/files/temporary_file.h"
#include "host/preview/access_check.h"
#include "host/preview/page_files.h"

namespace horizel::host {

using nlohmann::json;

namespace {

constexpr const char *kJson = "application/json";
// How long an event stream waits for a pass before it writes a comment line, so that a
// stream whose page went away is noticed.
constexpr int kEventWaitMs = 1000;
// The server's threads, the same on every machine. An open event stream (a page) holds one
// for as long as it is open, so streams are limited to fewer than that: the rest always
// answer the pages' other requests.
constexpr size_t kServerThreads = 32;
constexpr int kMaxEventStreams = 24;

void sendJson(httplib::Response &res, int status, const json &body) {
  res.status = status;
  // A parser's message quotes the bytes it met, which need not be text.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

std::string refinementEvent(uint64_t number, const PreviewRefinement &r) {
  const json data = {{"number", number},     {"version", r.version},
                     {"pass", r.pass},       {"passes", r.passes},
                     {"samples", r.samples}, {"sceneSamples", r.sceneSamples},
                     {"seconds", r.seconds}, {"elapsed", r.elapsed}};
  return "event: refinement\ndata: " + data.dump() + "\n\n";
}

}  // namespace

constexpr size_t kMaxBodyBytes = 1 << 20;

struct PreviewServer::Impl {
  ProgressivePreview &preview;
  std::string savePath;
  std::string token = newAccessToken();
  int port = 0;
  httplib::Server server;
  std::atomic<bool> stopping{false};
  std::atomic<int> eventStreams{0};

  Impl(ProgressivePreview &p, std::string save) : preview(p), savePath(std::move(save)) {
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // A browser keeps a few connections open between requests, each holding a thread
    // meanwhile: let them go soon.
    server.set_keep_alive_timeout(1);
    // A panel's settings are a few hundred bytes: a larger body is refused unread (413).
    server.set_payload_max_length(kMaxBodyBytes);
    // 1. Who may ask: this run's token, and the server named by its loopback name.
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
      const bool tokenOk = tokenMatches(req.get_param_value("token"), token);
      const bool hostOk = hostHeaderAllowed(req.get_header_value("Host"), port);
      if (tokenOk && hostOk) return httplib::Server::HandlerResponse::Unhandled;
      res.status = 403;
      res.set_content(!hostOk ? "refused: the Host header must be 127.0.0.1:" +
                                    std::to_string(port) + " or localhost:" + std::to_string(port)
                              : std::string("refused: this run's token is missing or wrong"),
                      "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    // 2. The page.
    auto page = [this](const std::string &name, httplib::Response &res) {
      const PageFile *file = findPageFile(name);
      if (!file) {
        res.status = 404;
        return;
      }
      std::string bytes(file->bytes);
      // The page's own links carry the token, as every request must.
      for (size_t at; (at = bytes.find("@TOKEN@")) != std::string::npos;)
        bytes.replace(at, 7, token);
      res.set_header("Cache-Control", "no-store");
      res.set_content(bytes, std::string(file->type).c_str());
    };
    server.Get(
        "/", [page](const httplib::Request &, httplib::Response &res) { page("index.html", res); });
    server.Get(
        "/(page\\.css|page\\.js)",
        [page](const httplib::Request &req, httplib::Response &res) { page(req.matches[1], res); });
    // 3. The interface.
    server.Get("/panel", [this](const httplib::Request &, httplib::Response &res) {
      sendJson(res, 200, preview.panel());
    });
    server.Get("/status", [this](const httplib::Request &, httplib::Response &res) {
      sendJson(res, 200, preview.status());
    });
    server.Post("/settings", [this](const httplib::Request &req, httplib::Response &res) {
      json settings;
      try {
        settings = json::parse(req.body);
      } catch (const json::exception &e) {
        sendJson(res, 400, {{"error", std::string("the body is not JSON: ") + e.what()}});
        return;
      }
      const PreviewSettingsResult r = preview.applySettings(settings);
      if (!r.applied) {
        sendJson(res, 400,
                 {{"error", r.key + ": " + r.message}, {"key", r.key}, {"message", r.message}});
        return;
      }
      json warnings = json::array();
      for (const auto &[key, message] : r.warnings)
        warnings.push_back(
            {{"key", key}, {"message", message}, {"text", key + ": warning: " + message}});
      sendJson(res, 200, {{"warnings", warnings}, {"panel", preview.panel()}});
    });
    server.Get("/preview.png", [this](const httplib::Request &, httplib::Response &res) {
      const std::optional<PreviewRefinement> latest = preview.latest();
      if (!latest) {
        res.status = 503;
        res.set_header("Retry-After", "1");
        res.set_content("no pass has finished yet", "text/plain");
        return;
      }
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Preview-Version", std::to_string(latest->version));
      res.set_header("X-Preview-Pass", std::to_string(latest->pass));
      res.set_header("X-Preview-Samples", std::to_string(latest->samples));
      res.set_content(latest->png, "image/png");
    });
    server.Get("/events", [this](const httplib::Request &, httplib::Response &res) {
      res.set_header("Cache-Control", "no-store");
      if (eventStreams.fetch_add(1) >= kMaxEventStreams) {
        eventStreams.fetch_sub(1);
        res.status = 503;
        res.set_content("too many pages are open on this preview (" +
                            std::to_string(kMaxEventStreams) + "): close one, then reload",
                        "text/plain");
        return;
      }
      // The pass shown now comes first, so that a page that opens the stream late sees it.
      auto seen = std::make_shared<uint64_t>(0);
      res.set_chunked_content_provider(
          "text/event-stream",
          [this, seen](size_t, httplib::DataSink &sink) {
            if (stopping) return false;
            if (auto next = preview.waitForPass(*seen, kEventWaitMs)) {
              *seen = next->first;
              const std::string text = refinementEvent(next->first, next->second);
              return sink.write(text.data(), text.size());
            }
            if (stopping) return false;
            static const std::string idle = ": waiting\n\n";
            return sink.write(idle.data(), idle.size());
          },
          // However the stream ends (the page gone, the server stopping), it is counted off.
          [this](bool) { eventStreams.fetch_sub(1); });
    });
    server.Post("/save", [this](const httplib::Request &, httplib::Response &res) {
      if (savePath.empty()) {
        sendJson(res, 409,
                 {{"error", "the preview was started without --save: nothing is written"}});
        return;
      }
      try {
        writeFileAtomically(savePath, preview.savedSceneText(savePath));
      } catch (const std::exception &e) {
        sendJson(res, 500, {{"error", e.what()}});
        return;
      }
      sendJson(res, 200, {{"saved", savePath}});
    });
  }
};

PreviewServer::PreviewServer(ProgressivePreview &preview, std::string savePath)
    : impl_(std::make_unique<Impl>(preview, std::move(savePath))) {}

PreviewServer::~PreviewServer() {
  stop();
}

int PreviewServer::bind(int port) {
  Impl &im = *impl_;
  if (port == 0) {
    im.port = im.server.bind_to_any_port("127.0.0.1");
    if (im.port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1 on any port");
  } else {
    if (!im.server.bind_to_port("127.0.0.1", port))
      throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(port) +
                               " (in use, or not allowed)");
    im.port = port;
  }
  return im.port;
}

std::string PreviewServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

bool PreviewServer::run() {
  return impl_->server.listen_after_bind();
}

bool PreviewServer::running() const {
  return impl_->server.is_running();
}

void PreviewServer::stop() {
  impl_->stopping = true;
  impl_->server.stop();
}

}  // namespace horizel::host

// A loopback-only file server for trying the updater by hand (see demo.sh): it serves one folder
// on 127.0.0.1 for a bounded time, optionally sending package files slowly so the progress ring
// can be watched.
#include <httplib.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The command line's settings; the defaults apply to whatever the caller leaves out.
struct Options {
    std::filesystem::path folder;
    int port = 18734;
    int lifetimeSeconds = 600;
    bool slowDownloads = false;
};

// The folder must come first; the options may follow in any order. A value option given last,
// without its value, falls through to the "unknown option" error, and a value that is no number
// makes std::stoi throw. main() reports either one.
Options parse(int argc, char** argv) {
    if (argc < 2) {
        throw std::runtime_error(
            "usage: updater_demo_server FOLDER [--port N] [--lifetime SECONDS] [--slow-downloads]");
    }
    Options options;
    options.folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            options.port = std::stoi(argv[++i]);
        } else if (argument == "--lifetime" && i + 1 < argc) {
            options.lifetimeSeconds = std::stoi(argv[++i]);
        } else if (argument == "--slow-downloads") {
            options.slowDownloads = true;
        } else {
            throw std::runtime_error("unknown option " + argument);
        }
    }
    return options;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// About 200 KiB a second, with a length, so the ring fills visibly.
void serveSlowly(const std::filesystem::path& path, httplib::Response& response) {
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // bytes and keeps them alive until the response is done with them.
    auto bytes = std::make_shared<std::string>(readFile(path));
    response.set_content_provider(bytes->size(), "application/zip",
                                  [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                      // 16 KiB every 80 ms is 12.5 chunks a second, so a file of 1
                                      // MiB takes 64 chunks, a little over 5 seconds.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(80));
                                      // The last chunk is whatever remains: 40 KiB goes out as 16,
                                      // 16 and 8.
                                      const size_t chunk = std::min<size_t>(16 * 1024, bytes->size() - offset);
                                      sink.write(bytes->data() + offset, chunk);
                                      return true;
                                  });
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        httplib::Server server;
        if (!server.set_mount_point("/", options.folder.string())) {
            throw std::runtime_error("no such folder: " + options.folder.string());
        }
        if (options.slowDownloads) {
            // Runs before the mounted folder is consulted; Unhandled passes the request on to that
            // normal lookup. The captured references stay valid because listen() below blocks
            // within this scope.
            server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
                // The leading slash has to go: joining an absolute path would replace the folder
                // instead of extending it.
                const auto path = options.folder / request.path.substr(1);
                if (request.path.ends_with(".zip") && request.path.find("..") == std::string::npos &&
                    std::filesystem::is_regular_file(path)) {
                    serveSlowly(path, response);
                    return httplib::Server::HandlerResponse::Handled;
                }
                return httplib::Server::HandlerResponse::Unhandled;
            });
        }
        // listen() blocks the main thread, so the time limit needs a thread of its own to call
        // stop().
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::seconds(options.lifetimeSeconds));
            server.stop();
        });
        // Detached so that a failed listen() can end the program at once; destroying a joinable
        // thread would terminate it, and joining would wait out the whole lifetime.
        stopper.detach();
        fmt::print("serving {} on http://127.0.0.1:{} for {} s\n", options.folder.string(), options.port,
                   options.lifetimeSeconds);
        // Output to a pipe or file is buffered, and without the flush the line could stay unseen
        // while listen() blocks.
        std::fflush(stdout);
        // False when the port cannot be bound; after stop() it returns true, so reaching the time
        // limit exits with 0.
        if (!server.listen("127.0.0.1", options.port)) {
            throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1:{}", options.port));
        }
        return 0;
    } catch (const std::exception& failure) {
        fmt::print(stderr, "updater_demo_server: {}\n", failure.what());
        return 1;
    }
}

#include "updater/model/ui_params.h"
#include "updater/network/curl_http_client.h"
#include "updater/network/event_loop.h"
#include "updater/program/local_clock.h"
#include "updater/program/program_start.h"
#include "updater/program/update_logger.h"
#include "updater/ui/my_app.h"

#include <filesystem>

// Started by the plug-in in the updater's own folder, without arguments; everything it reads is
// found from there.
int main() {
    updater::restrictLibrarySearch();
    updater::UpdateLogger logger(updater::systemLocalNow);
    try {
        const updater::UiParams params;
        updater::CurlHttpClient http;
        logger.info(http.trustDescription());
        updater::EventLoop loop(http);
        updater::MyApp app(
            params, updater::UpdaterServices{loop, logger, updater::systemLocalNow, std::filesystem::current_path()});
        return app.run();
    } catch (const std::exception& failure) {
        updater::reportStartFailure(logger, failure.what());
        return 1;
    }
}

// zorvik-e2e-forcekill PID: the panel's "Завершить" for one process, through the store and
// the real LinuxHost exactly as the application does it (its kill, and on refusal pkexec with
// the helper found from this program's own executable), then prints the message the panel
// shows and whether the process's row stays. Before the kill it waits for a line on stdin, so
// that an authentication agent can register for it first.
// Exit status: 0 a message came, 1 none, 2 usage.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/linux/LinuxHost.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"

int main(int argc, char** argv) {
    using namespace zorvik;
    std::int32_t pid = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    if (std::from_chars(text.data(), text.data() + text.size(), pid).ptr !=
            text.data() + text.size() ||
        pid < 2) {
        std::fputs("usage: zorvik-e2e-forcekill PID\n", stderr);
        return 2;
    }
    platform::LinuxHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    const auto listed = [&]() -> const ProcInfo* {
        for (const auto& p : store->processes())
            if (p.pid == pid) return &p;
        return nullptr;
    };
    store->panelWillOpen();
    if (!loop.runUntil([&] { return listed() != nullptr; }, std::chrono::seconds(20))) {
        std::printf("not listed: %d\n", pid);
        return 1;
    }
    const ProcInfo process = *listed();
    std::printf("helper: %s\n", platform::AdministratorKillPrograms::defaultKillHelper().c_str());
    std::printf("killing: %d %s\n", pid, process.name.c_str());
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF;) c = std::getchar();
    store->forceKill(process);
    if (!loop.runUntil([&] { return store->message().has_value(); }, std::chrono::minutes(2))) {
        std::printf("no message\n");
        return 1;
    }
    std::printf("message: %s\n", store->message()->text.c_str());
    std::printf("row: %s\n", listed() ? "stays" : "removed");
    return 0;
}

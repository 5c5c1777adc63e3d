#include "tests/demo/DemoProcess.h"

#include <cstdio>

#include "tests/support/Wait.h"

namespace demotest {

DemoRun runDemo(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> added;
    std::vector<std::string> removed;
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            removed.push_back(name);
        } else {
            added[name] = value;
        }
    }
    std::vector<std::string> argv = {ZORVEX_DEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::runChild(argv, added, removed);
}

DemoRun runDemoFaster(double scale, const std::vector<std::string>& args, std::map<std::string, std::string> env) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", scale);
    env["ZORVEX_TIME_SCALE"] = number;
    std::snprintf(number, sizeof number, "%g", test::WAIT_REAL_FLOOR_MS / 1000 * scale);
    std::vector<std::string> limited = args;
    limited.insert(limited.end(), {"--timeout", number});
    return runDemo(limited, env);
}

DemoRun runDemoScript(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& unset) {
    std::map<std::string, std::string> added = env;
    added["ZORVEX_DEMO"] = ZORVEX_DEMO_PATH;
    std::vector<std::string> argv = {"/bin/sh", ZORVEX_DEMO_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::runChild(argv, added, unset);
}

}  // namespace demotest

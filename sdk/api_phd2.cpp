// The PHD2 dither link: connect to the guider's event server, read its event
// lines, ask it to dither and wait for its answer. Results: 0 success, 1
// failure (the dither request answers the reply's value).
#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "core/Log.h"
#include "sdk/Phd2Link.h"
#include "zorvex.h"

namespace {

constexpr int32_t FAILURE = 1;
constexpr size_t EVENT_BYTES = 64;  // what CheckPHD2Status writes at most, zero included
// How long one export waits for the guider's lines: a guider that stays
// silent, or never sends what is awaited, fails the export instead of
// holding its caller.
constexpr uint32_t GUIDER_WAIT_MS = 60000;

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json parse(const char* line) { return Json(cJSON_Parse(line), cJSON_Delete); }

void logParseError(const char* where) {
    const char* error = cJSON_GetErrorPtr();
    ZLOG("ZORVEX|DITHERCONTROL|%s|Error before: [%s]\n", where, error != nullptr ? error : "");
}

// The first member of a line, or null when the line is no object with a
// named first member. Every line the guider sends is such an object.
const cJSON* firstMember(const cJSON* root) {
    if (!cJSON_IsObject(root) || root->child == nullptr || root->child->string == nullptr) return nullptr;
    return root->child;
}

// The first member's string value (the event name of an event line), or null.
const char* firstString(const cJSON* root) {
    const cJSON* member = firstMember(root);
    if (member == nullptr || !cJSON_IsString(member) || member->valuestring == nullptr) {
        ZLOG("ZORVEX|DITHERCONTROL|ParseChildValueString|first member is no string");
        return nullptr;
    }
    return member->valuestring;
}

Phd2Link::Deadline guiderDeadline() { return platform::clock::deadlineAfterMs(GUIDER_WAIT_MS); }

// The guider sends its "Version" event first; lines before it are skipped.
bool awaitVersion(Phd2Link& link) {
    const Phd2Link::Deadline deadline = guiderDeadline();
    char line[Phd2Link::LINE_BYTES];
    for (;;) {
        if (!link.readLine(line, sizeof line, deadline)) return false;
        const Json json = parse(line);
        if (!json) {
            logParseError("ParseChildValueString");
            continue;
        }
        const char* event = firstString(json.get());
        if (event == nullptr) return false;
        if (std::strcmp(event, "Version") == 0) return true;
    }
}

}  // namespace

// A failed connection is closed again, so the other exports fail on it at once.
extern "C" ZORVEX_API int32_t Connect2PHD2(void) {
    Phd2Link& link = Phd2Link::instance();
    if (link.connect(Phd2Link::port()) && awaitVersion(link)) return 0;
    link.close();
    return FAILURE;
}

extern "C" ZORVEX_API int32_t DisConnect2PHD2(void) {
    Phd2Link::instance().close();
    return 0;
}

extern "C" ZORVEX_API int32_t CheckPHD2Status(char* event) {
    if (event == nullptr) return FAILURE;
    char line[Phd2Link::LINE_BYTES];
    if (!Phd2Link::instance().readLine(line, sizeof line, guiderDeadline())) return FAILURE;
    const Json json = parse(line);
    if (!json) {
        logParseError("ParseChildValueString");
        return FAILURE;
    }
    const char* name = firstString(json.get());
    if (name == nullptr) return FAILURE;
    std::snprintf(event, EVENT_BYTES, "%s", name);
    return 0;
}

// The reply is the first line whose first member is "jsonrpc"; the guider's
// event lines before it are skipped, those after it are left for
// CheckPHD2Status. The answer is the reply's first member as an integer (0
// for the "2.0" string of every reply), or a failure when the guider refused
// the dither with an "error" member. A pixel amount that is not finite is
// refused unsent.
extern "C" ZORVEX_API int32_t ControlPHD2Dither(int32_t amount, double pixels) {
    if (!std::isfinite(pixels)) {
        // "nan" or "inf" in the request would not be JSON: nothing is sent.
        ZLOG("ZORVEX|DITHERCONTROL|ControlPHD2Dither|pixels %f is no number\n", pixels);
        return FAILURE;
    }
    char line[Phd2Link::LINE_BYTES];
    const int length = std::snprintf(line, sizeof line,
                                     "{\"method\": \"dither\", \"params\": [%d, false, {\"pixels\": %0.1f, \"time\": "
                                     "8, \"timeout\": 180}], \"id\": 42}\r\n",
                                     amount, pixels);
    if (length < 0 || static_cast<size_t>(length) >= sizeof line) return FAILURE;
    Phd2Link& link = Phd2Link::instance();
    if (!link.send(line, static_cast<size_t>(length))) return FAILURE;
    const Phd2Link::Deadline deadline = guiderDeadline();
    for (;;) {
        if (!link.readLine(line, sizeof line, deadline)) return FAILURE;
        const Json json = parse(line);
        if (!json) {
            logParseError("ParseChildString");
            continue;
        }
        const cJSON* member = firstMember(json.get());
        if (member == nullptr) return FAILURE;
        if (std::strcmp(member->string, "jsonrpc") != 0) continue;
        if (cJSON_GetObjectItemCaseSensitive(json.get(), "error") != nullptr) {
            ZLOG("ZORVEX|DITHERCONTROL|ParseChildValueInt|the guider refused the dither");
            return FAILURE;
        }
        return member->valueint;
    }
}

// Pausing is left to the caller's own timing: nothing to tell the guider.
extern "C" ZORVEX_API int32_t PausePHD2Dither(void) { return 0; }

/*
 * Keeps a list of named failures parsed from text and tells callers, under one mutex, whether an
 * operation is to fail. Setting the list replaces it whole and so restarts the occurrence counts;
 * of the queries, only fault_hit advances them. Lookups stop at the first matching entry, so the
 * order of the list matters.
 */
#include "platform/common/faults.h"

#include <strings.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace plat {
namespace {

struct Fault {
    std::string name;
    std::string argument;
    long nth = 0;  // 0: every occurrence
    long seen = 0;
};

std::mutex fault_mutex;
std::vector<Fault> faults;

Fault parse_fault(std::string item) {
    Fault f;
    // The count is cut off before the argument is split: "read:CLIP.STR@2" gives nth 2, then the
    // name "read" and the argument "CLIP.STR".
    const size_t at = item.rfind('@');
    if (at != std::string::npos) {
        f.nth = std::strtol(item.c_str() + at + 1, nullptr, 10);
        // "lock@0" or "lock@x" means the first occurrence, not every one, because 0 is reserved
        // for entries without @.
        if (f.nth < 1) f.nth = 1;
        item.resize(at);
    }
    const size_t colon = item.find(':');
    if (colon != std::string::npos) {
        f.argument = item.substr(colon + 1);
        item.resize(colon);
    }
    f.name = item;
    return f;
}

bool matches(const Fault& f, const char* name, const char* argument) {
    if (strcasecmp(f.name.c_str(), name) != 0) return false;
    // A query without an argument does not match an entry that has one: plain "reg_missing" misses
    // "reg_missing:ModeList".
    if (!argument) return f.argument.empty();
    return strcasecmp(f.argument.c_str(), argument) == 0;
}

}  // namespace

void faults_set(const std::string& list) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    faults.clear();
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty()) faults.push_back(parse_fault(item));
        start = end + 1;
    }
}

void faults_load_from_env() {
    const char* env = std::getenv("BL_FAULTS");
    faults_set(env ? env : "");
}

bool fault_set(const char* name, const char* argument) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    for (const Fault& f : faults) {
        if (matches(f, name, argument)) return true;
    }
    return false;
}

bool fault_hit(const char* name, const char* argument) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    for (Fault& f : faults) {
        if (!matches(f, name, argument)) continue;
        if (f.nth == 0) return true;
        // Equality makes it fail once: with "lock@3" the third call fails and the fourth passes
        // again. A later duplicate entry is not reached or counted.
        return ++f.seen == f.nth;
    }
    return false;
}

bool fault_argument(const char* name, std::string* argument) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    for (const Fault& f : faults) {
        if (strcasecmp(f.name.c_str(), name) != 0) continue;
        if (argument) *argument = f.argument;
        return true;
    }
    return false;
}

}  // namespace plat

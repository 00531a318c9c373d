// Checking results in tests: `must(db.projects())`, `EXPECT_EQ(error_of(db.project(7)), "no project 7")`.
#pragma once

#include "support/result.hpp"

#include <gmock/gmock.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace vesk_core {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using namespace std::literals;

// The value; an error ends the test.
template <class T>
T must(Result<T> result, int line = __builtin_LINE()) {
    if (!result)
        throw std::runtime_error(fmt::format("line {}: {}", line, result.error()));
    return std::move(result).take();
}

template <class T>
std::string error_of(const Result<T>& result) {
    return result ? "(no error)" : result.error();
}

// Whether the condition comes true, given more time than it should ever need.
template <class Condition>
bool eventually(Condition&& condition) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// One member of each record: `EXPECT_THAT(each(projects, &Project::name), ElementsAre("a", "b"))`.
template <class R, class Member>
std::vector<Member> each(const std::vector<R>& records, Member R::*member) {
    std::vector<Member> members;
    for (const auto& record : records)
        members.push_back(record.*member);
    return members;
}

} // namespace vesk_core

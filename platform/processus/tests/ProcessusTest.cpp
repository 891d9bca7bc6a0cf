#include "platform/processus/Processus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace qv::plateforme;

TEST(ArgumentsProcessus, CheminCompletPuisArguments) {
    auto args = ArgumentsProcessus();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0].front(), '/');
    EXPECT_NE(args[0].find("platform_processus_tests"), std::string::npos);
}

TEST(FormatDateStrftime, Conversion) {
    struct Cas {
        const char* strftime;
        const char* attendu;
    } cas[] = {
        {"%d/%m/%Y", "dd/mm/yyyy"}, {"%d.%m.%y", "dd.mm.yy"},
        {"%Y-%m-%d", "yyyy-mm-dd"}, {"%D", "mm/dd/yy"},
        {"%F", "yyyy-mm-dd"},       {"%-d/%-m/%Y", "dd/mm/yyyy"},
        {"%e %m %Y%", "d mm yyyy"}, {"%x", ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ConvertirFormatDateStrftime(c.strftime), c.attendu) << c.strftime;
}

TEST(FormatDateStrftime, LocaleC) {
    const char* avant = std::getenv("LC_ALL");
    std::optional<std::string> sauve = avant ? std::optional<std::string>(avant) : std::nullopt;
    ::setenv("LC_ALL", "C", 1);
    std::string f = FormatDateCourteSysteme();
    if (sauve)
        ::setenv("LC_ALL", sauve->c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    EXPECT_EQ(f, "mm/dd/yy");
}

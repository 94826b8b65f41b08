// Linked into every test executable: the process's task set ends when the tests end, as the entry
// point ends it before it returns. A task that does not stop within the deadline fails the run.
#include <gtest/gtest.h>

#include <string>

#include "core/gorev.hpp"

namespace {
class GorevSonu : public testing::Environment {
public:
    void TearDown() override {
        std::string kalan;
        for (auto& ad : gorevler().durdur()) kalan += (kalan.empty() ? "" : ", ") + ad;
        EXPECT_TRUE(kalan.empty()) << "still running after the deadline: " << kalan;
    }
};

[[maybe_unused]] testing::Environment* const gorevSonu = testing::AddGlobalTestEnvironment(new GorevSonu);
}  // namespace

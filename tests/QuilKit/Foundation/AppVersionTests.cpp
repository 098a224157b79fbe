/*
 * Exercises the app-version and semantic-version types with table-driven cases, where each row
 * feeds one call and its expected result, and the input is streamed into any failure so the bad
 * row can be found. The cases pin down trimming and fallback when reading bundle info, and a
 * strict three-number parse with at most one leading v, V or +. They also cover clamping and
 * bumping of components, the JSON form, and a policy that lets a version move only by one step of
 * the requested kind. The tests share no state.
 */
#include "QuilKit/Foundation/QuilAppVersion.h"

#include <gtest/gtest.h>
#include <limits>

using namespace quil;

TEST(AppVersion, CurrentTrimsAndFallsBack) {
    // Each row gives the raw bundle strings, with nullopt standing for a missing key, and what
    // current() must return. Whenever a value is missing or only whitespace, the fallback passed
    // to current() is returned, and it is returned untrimmed, as the " fb " rows show.
    struct Case {
        std::optional<std::string> shortVersion, build;
        const char *expectedVersion, *expectedBuild;
    } cases[] = {
        {"  2.1.0\n", "  77\t", "2.1.0", "77"},
        {"2.1.0", "", "2.1.0", " fb "},
        {"2.1.0", "   ", "2.1.0", " fb "},
        {"\xC2\xA0" "3.0.0\xE3\x80\x80", "\r\n", "3.0.0", " fb "},  // no-break and ideographic spaces
        {std::nullopt, std::nullopt, "9.9.9", " fb "},
    };
    for (const auto& c : cases) {
        auto v = QuilAppVersion::current(QuilBundleInfo{c.shortVersion, c.build}, "9.9.9", " fb ");
        EXPECT_EQ(v.shortVersion, c.expectedVersion) << c.shortVersion.value_or("<none>");
        EXPECT_EQ(v.buildNumber, c.expectedBuild) << c.build.value_or("<none>");
    }
    // This program's own bundle is what the build stamped.
    auto own = QuilAppVersion::current(QuilBundleInfo::mainBundle(), "1.0.0", "100");
    // The running program's bundle must report the build-stamped macros rather than the "1.0.0" /
    // "100" fallbacks passed here.
    EXPECT_EQ(own, (QuilAppVersion{HIVELO_VERSION, HIVELO_BUILD_NUMBER}));
}

TEST(AppVersion, DerivedTexts) {
    QuilAppVersion v{"1.0.0", "100"};
    EXPECT_EQ(v.detailedDisplay(), "v1.0.0 (100)");
    EXPECT_EQ(v.tag(), "v1.0.0");
    // semVer() gives nullopt rather than throwing when the short version has fewer than three
    // components, as "1.0" shows.
    EXPECT_EQ(v.semVer(), QuilSemVer(1, 0, 0));
    EXPECT_EQ((QuilAppVersion{"1.0", "1"}).semVer(), std::nullopt);
}

TEST(SemVer, Parsing) {
    struct Case {
        const char* text;
        // parsing() returns nullopt instead of throwing. Surrounding whitespace and one leading v,
        // V or + are dropped, then exactly three dot-separated runs of decimal digits must remain,
        // and leading zeros are allowed. A sign, an inner space, an empty run or any suffix
        // rejects the text. A component one past the int64 maximum is rejected, while the maximum
        // itself parses.
        std::optional<QuilSemVer> expected;
    } cases[] = {
        {"v2.10.3", QuilSemVer(2, 10, 3)},
        {"V1.0.0", QuilSemVer(1, 0, 0)},
        {"+1.2.3", QuilSemVer(1, 2, 3)},
        {" \n1.2.3\t", QuilSemVer(1, 2, 3)},
        {"007.0.9223372036854775807", QuilSemVer(7, 0, std::numeric_limits<std::int64_t>::max())},
        {"vv1.0.0", std::nullopt},
        {"1.0", std::nullopt},
        {"1.0.0.0", std::nullopt},
        {"1..0", std::nullopt},
        {"1.0.0-rc1", std::nullopt},
        {"1.2.3+7", std::nullopt},
        {"1.-1.0", std::nullopt},
        {"1. 2.3", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.+.0", std::nullopt},
        {"1.2.9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilSemVer::parsing(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SemVer, ParseThrowsWithTheTextAsPassed) {
    try {
        QuilSemVer::parse(" x ");
        FAIL() << "no error";
    } catch (const QuilSemVerError& e) {
        // parse() trims before matching, but the error keeps the caller's text with its spaces,
        // and what() quotes that text in a fixed message.
        EXPECT_EQ(e, QuilSemVerError::invalidFormat(" x "));
        EXPECT_EQ(e.text(), " x ");
        EXPECT_STREQ(e.what(), "Invalid SemVer 2.0.0 string: ' x ' (expected MAJOR.MINOR.PATCH).");
    }
    EXPECT_EQ(QuilSemVer::parse(" v3.2.1 "), QuilSemVer(3, 2, 1));
}

TEST(SemVer, ValueRules) {
    // The constructor clamps negative components to zero. Ordering compares major, then minor,
    // then patch, so a higher minor outweighs any patch.
    EXPECT_EQ(QuilSemVer(-1, 2, -3), QuilSemVer(0, 2, 0));
    EXPECT_EQ(QuilSemVer(2, 0, 13).description(), "2.0.13");
    EXPECT_LT(QuilSemVer(1, 9, 9), QuilSemVer(2, 0, 0));
    EXPECT_LT(QuilSemVer(1, 2, 9), QuilSemVer(1, 3, 0));
    EXPECT_LT(QuilSemVer(1, 2, 3), QuilSemVer(1, 2, 4));

    QuilSemVer v(1, 4, 9);
    // A build bump leaves the version unchanged. Every other kind increments its component and
    // zeroes the ones below it, e.g. 1.4.9 bumped by minor is 1.5.0.
    EXPECT_EQ(v.bumped(QuilVersionBumpKind::build), v);
    EXPECT_EQ(v.bumped(QuilVersionBumpKind::patch), QuilSemVer(1, 4, 10));
    EXPECT_EQ(v.bumped(QuilVersionBumpKind::minor), QuilSemVer(1, 5, 0));
    EXPECT_EQ(v.bumped(QuilVersionBumpKind::major), QuilSemVer(2, 0, 0));
    // Decoded negatives are taken as they are; bumping passes them through the clamping initialiser.
    auto decoded = QuilSemVer::fromJson(nlohmann::json{{"major", 1}, {"minor", -4}, {"patch", -2}});
    EXPECT_EQ(decoded.minor, -4);
    // Bumping the patch of 1, -4, -2 gives -2 + 1 = -1 for the patch and leaves the minor at -4,
    // and the initialiser clamps both to 0.
    EXPECT_EQ(decoded.bumped(QuilVersionBumpKind::patch), QuilSemVer(1, 0, 0));
    // At the top of the range nothing overflows.
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(QuilSemVer(top, top, top).bumped(QuilVersionBumpKind::patch), QuilSemVer(top, top, top));
}

TEST(SemVer, JsonAndBumpKindRawValues) {
    QuilSemVer v(3, 1, 4);
    // toJson writes the keys in major, minor, patch order. fromJson needs all three keys as
    // numbers and throws for a missing key or a string value.
    EXPECT_EQ(v.toJson().dump(), R"({"major":3,"minor":1,"patch":4})");
    EXPECT_EQ(QuilSemVer::fromJson(v.toJson()), v);
    EXPECT_ANY_THROW(QuilSemVer::fromJson(nlohmann::json{{"major", 3}, {"minor", 1}}));
    EXPECT_ANY_THROW(QuilSemVer::fromJson(nlohmann::json{{"major", 3}, {"minor", 1}, {"patch", "4"}}));

    std::vector<std::string> raws;
    // Each of the four kinds has a lowercase raw name that round-trips through JSON, and a
    // differently cased name throws.
    for (auto kind : kAllQuilVersionBumpKinds) {
        raws.emplace_back(rawValue(kind));
        EXPECT_EQ(nlohmann::json(kind).get<QuilVersionBumpKind>(), kind);
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"build", "patch", "minor", "major"}));
    EXPECT_ANY_THROW(nlohmann::json("Patch").get<QuilVersionBumpKind>());
}

TEST(SemVer, TransitionPolicy) {
    using K = QuilVersionBumpKind;
    using E = QuilSemVerError;
    const auto all = kAllQuilVersionBumpKinds;
    struct Case {
        const char *from, *to;
        K kind;
        // A transition is accepted only when the target is exactly the source bumped by the kind.
        // A correct minor step requested as patch is therefore an unexpectedBumpKind error
        // carrying the kind and both texts.
        std::optional<E> expected;  // none: accepted
    } cases[] = {
        {"1.2.3", "1.2.4", K::patch, std::nullopt},
        {"1.2.3", "1.3.0", K::minor, std::nullopt},
        {"1.2.3", "2.0.0", K::major, std::nullopt},
        {"1.2.3", "1.2.3", K::build, std::nullopt},
        {"1.2.3", "1.3.0", K::patch, E::unexpectedBumpKind(K::patch, "1.2.3", "1.3.0")},
        {"1.2.3", "1.2.3", K::patch, E::unexpectedBumpKind(K::patch, "1.2.3", "1.2.3")},
        {"1.2.3", "1.2.4", K::build, E::unexpectedBumpKind(K::build, "1.2.3", "1.2.4")},
    };
    for (const auto& c : cases) {
        auto from = QuilSemVer::parse(c.from), to = QuilSemVer::parse(c.to);
        try {
            QuilSemVer::validateTransition(from, to, c.kind);
            EXPECT_FALSE(c.expected) << c.from << " -> " << c.to << " " << rawValue(c.kind);
        } catch (const E& e) {
            // ASSERT stops this row when an accepted transition throws, because dereferencing the
            // empty optional on the next line would be undefined.
            ASSERT_TRUE(c.expected) << c.from << " -> " << c.to << ": " << e.what();
            EXPECT_EQ(e, *c.expected) << e.what();
        }
    }

    // Whatever the kind: a downgrade, a multi-step jump, and a jump that is no single bump.
    struct AnyKind {
        const char *from, *to;
        // These rows fail for every kind, and the reason does not depend on the kind. A lower
        // target is a downgrade, and a component rising by more than one is a multi-step jump even
        // when lower ones reset. A change to two components, like 1.2.3 -> 1.3.1, matches no bump
        // at all.
        E::Case expected;
    } anyKind[] = {
        {"2.0.0", "1.9.9", E::Case::downgradeNotAllowed},
        {"1.2.3", "1.2.5", E::Case::multiStepJumpBlocked},
        {"1.2.3", "1.4.0", E::Case::multiStepJumpBlocked},
        {"1.2.3", "3.0.0", E::Case::multiStepJumpBlocked},
        {"1.2.3", "1.3.1", E::Case::unexpectedBumpKind},
        {"1.2.3", "2.1.0", E::Case::unexpectedBumpKind},
    };
    for (const auto& c : anyKind) {
        for (auto kind : all) {
            try {
                QuilSemVer::validateTransition(QuilSemVer::parse(c.from), QuilSemVer::parse(c.to), kind);
                ADD_FAILURE() << c.from << " -> " << c.to << " accepted";
            } catch (const E& e) {
                EXPECT_EQ(e.kind(), c.expected) << e.what();
                EXPECT_EQ(e.from(), c.from);
                EXPECT_EQ(e.to(), c.to);
            }
        }
    }

    // The descriptions, word for word.
    EXPECT_EQ(E::downgradeNotAllowed("2.0.0", "1.9.9").description(), "Version downgrade blocked: 2.0.0 -> 1.9.9.");
    EXPECT_EQ(E::multiStepJumpBlocked("1.2.3", "1.2.5").description(),
              "Multi-step version jump blocked by Nivaro policy: 1.2.3 -> 1.2.5. Only +1 increments are permitted.");
    EXPECT_EQ(E::unexpectedBumpKind(K::patch, "1.2.3", "1.3.0").description(),
              "Transition 1.2.3 -> 1.3.0 does not match requested 'patch' bump.");

    // Extreme components neither overflow nor crash.
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(QuilSemVer::validateTransition(QuilSemVer(0, 0, 0), QuilSemVer(top, 0, 0), K::major), E);
    // From 0 the major gap is the int64 maximum. From the decoded int64 minimum the gap max - min
    // does not fit in int64, yet both cases must raise the policy error.
    auto negative = QuilSemVer::fromJson(nlohmann::json{{"major", std::numeric_limits<std::int64_t>::min()},
                                                        {"minor", 0}, {"patch", 0}});
    EXPECT_THROW(QuilSemVer::validateTransition(negative, QuilSemVer(top, 0, 0), K::major), E);
}

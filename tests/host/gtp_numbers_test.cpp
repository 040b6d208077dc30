// The numbers GTP hands the engine as text: komi in every spelling a controller or a hostile
// line may use, and the promise that a komi once taken comes back unchanged from every place the
// host writes it (final_score and the SGF record's KM).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtp/gtp_engine.h"

namespace mcts_ai {
namespace {

// A komi command's argument and the komi it sets, or nothing when it must be refused.
struct Komi_case {
    std::string text;
    std::optional<double> komi;
};

// Plain decimals, with a sign or an exponent, whose value has at most one decimal, are taken;
// everything else is refused: a second sign, other digits than ASCII's, hex, infinities and
// NaN, trailing characters, and values finer than a tenth, which the score and the record would
// print rounded.
const std::vector<Komi_case> komi_cases = {
    // Taken.
    {"6.5", 6.5},
    {"7", 7.0},
    {"-7", -7.0},
    {"+0.5", 0.5},
    {"0", 0.0},
    {"-0", 0.0},
    {"7.50", 7.5},
    {"007.5", 7.5},
    {".5", 0.5},
    {"5.", 5.0},
    {"0.1", 0.1},
    {"-2.3", -2.3},
    {"1e1", 10.0},
    {"75e-1", 7.5},
    {"0.65E1", 6.5},
    {"1e+06", 1e6},
    {"-999999.9", -999999.9},
    {"1000000", 1e6},
    // Signs and digits.
    {"+-1", std::nullopt},
    {"-+1", std::nullopt},
    {"--1", std::nullopt},
    {"++1", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"-.", std::nullopt},
    {"\xef\xbc\x96.5", std::nullopt},  // a fullwidth 6
    {"\xd9\xa6", std::nullopt},        // an Arabic-Indic 6
    // Other notations and trailing characters.
    {"0x10", std::nullopt},
    {"0x1p3", std::nullopt},
    {"inf", std::nullopt},
    {"-infinity", std::nullopt},
    {"nan", std::nullopt},
    {"6,5", std::nullopt},
    {"6.5.", std::nullopt},
    {"6..5", std::nullopt},
    {"6.5f", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"1e1.5", std::nullopt},
    {"1e99999999999999999999", std::nullopt},
    // Finer than a tenth, or beyond a million points either way.
    {"1e-7", std::nullopt},
    {"6.25", std::nullopt},
    {"0.05", std::nullopt},
    {"-0.01", std::nullopt},
    {"7.51", std::nullopt},
    {"1000000.1", std::nullopt},
    {"-1000000.5", std::nullopt},
    {"1e7", std::nullopt},
};

TEST(GtpKomi, TakesDecimalsWithOneDecimalAtMostAndRefusesTheRest) {
    for (const Komi_case& c : komi_cases) {
        Gtp_engine engine;
        ASSERT_EQ(gtp_respond(engine, "komi 5.5"), "= \n\n");
        const std::string response = gtp_respond(engine, "komi " + c.text);
        if (c.komi) {
            EXPECT_EQ(response, "= \n\n") << c.text;
            EXPECT_EQ(engine.game.komi, *c.komi) << c.text;
        } else {
            EXPECT_EQ(response, "? syntax error\n\n") << c.text;
            EXPECT_EQ(engine.game.komi, 5.5) << c.text;
        }
    }
}

// Answers the text of the SGF property `name` in a record, or "" when it has none.
std::string property(const std::string& record, const std::string& name) {
    const std::size_t at = record.find(name + "[");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + name.size() + 1;
    return record.substr(start, record.find(']', start) - start);
}

// Every komi the engine takes is written by final_score and printsgf as text that the komi
// command takes back as the same komi: on an empty board the score is the komi itself, to white.
TEST(GtpKomi, EveryKomiTakenReadsBackFromTheScoreAndTheRecord) {
    for (const Komi_case& c : komi_cases) {
        Gtp_engine engine;
        if (gtp_respond(engine, "komi " + c.text) != "= \n\n") {
            continue;
        }
        const std::string score = gtp_respond(engine, "final_score");
        ASSERT_GE(score.size(), 4u) << c.text;
        std::string points = score.substr(2, score.size() - 4);  // without "= " and "\n\n"
        if (points != "0") {
            ASSERT_TRUE(points.rfind("W+", 0) == 0 || points.rfind("B+", 0) == 0) << points;
            const bool black_leads = points[0] == 'B';
            points.erase(0, 2);
            if (black_leads) {
                points.insert(points.begin(), '-');
            }
        }
        const std::string record = gtp_respond(engine, "printsgf");
        const std::string written = property(record, "KM");
        for (const std::string& text : {points, written}) {
            Gtp_engine again;
            EXPECT_EQ(gtp_respond(again, "komi " + text), "= \n\n") << c.text << " as " << text;
            EXPECT_EQ(again.game.komi, engine.game.komi) << c.text << " as " << text;
        }
    }
}

}  // namespace
}  // namespace mcts_ai

// DNS names typed and on the wire, messages written and read back with compression, and a table
// of bad messages: a pointer loop, a pointer forward, a label over 63 bytes, reserved label kinds,
// a name over 255 bytes, truncated packets.
#include "OSI/application/dns_message.h"
#include "OSI/network/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Network::Address;
using Network::get16;
using Network::put16;
using namespace Network::Dns;

namespace {
// A name that does not parse fails the test at once but does not stop it: an empty name is
// returned, so the caller still has a value to work with.
Name name(const char* text) {
    const std::optional<Name> n = parse_name(text);
    EXPECT_TRUE(n) << text;
    return n.value_or(Name{});
}
// Sets the id and three of the counts, at offsets 4, 6 and 10. The flags and the authority count
// at 8 stay zero. Nothing is added after the header, so the caller must append what it counted.
std::vector<std::uint8_t> header(std::uint16_t questions, std::uint16_t answers = 0,
                                 std::uint16_t additional = 0) {
    std::vector<std::uint8_t> b(header_bytes);
    put16(b, 0, 0x1234);
    put16(b, 4, questions);
    put16(b, 6, answers);
    put16(b, 10, additional);
    return b;
}
void append(std::vector<std::uint8_t>& b, std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.end(), bytes);
}
} // namespace

TEST(DnsName, TypedNamesAreCheckedAsHostNames) {
    struct Case {
        std::string text;
        const char* refusal; // nullptr: taken
    };
    // The longest label allowed; one more letter makes the refused row below.
    const std::string label63(63, 'a');
    // The two longest rows sit on the limit: three labels of 63 with their dots are 192
    // characters, so 61 more make 253 and 62 make 254. Spaces around a name and one dot at its end
    // are accepted.
    const Case cases[] = {
        {"alice.lan", nullptr},
        {"Alice.LAN.", nullptr},
        {"router-1.lab", nullptr},
        {" host ", nullptr},
        {label63 + ".lan", nullptr},
        {label63 + "a.lan", "A label has at most 63 characters"},
        {"", "Not a name: write labels joined by dots, as alice.lan"},
        {"a..b", "A name has no empty label: two dots in a row"},
        {"-a.lan", "A label neither begins nor ends with a hyphen"},
        {"al ice.lan", "A name holds letters, digits, hyphens and dots only"},
        {label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'), nullptr}, // 253
        {label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b'),
         "A name has at most 253 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Zeroed for each row, so the text of an earlier refusal cannot be taken for this one's.
        std::array<char, 96> why{};
        const auto n = parse_name(c.text, &why);
        EXPECT_EQ(n.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_STREQ(why.data(), c.refusal);
        }
    }
    EXPECT_EQ(name("ALICE.lan"), name("alice.LAN")) << "case aside";
    EXPECT_FALSE(name("alice.lan") == name("alice.la"));
    // The typed case is kept though comparison ignores it, and the final dot is dropped.
    EXPECT_STREQ(to_text(name("Alice.lan.")).data(), "Alice.lan");
    // The wire form has a length byte before each label and a zero at the end: 1 + 5 + 1 + 3 + 1.
    EXPECT_EQ(name("alice.lan").size, 11u) << "5 alice 3 lan 0";
}

TEST(DnsMessage, AnAnswerPointsBackAtItsQuestionsNameAndReadsBack) {
    Message m;
    m.id = 0xBEEF;
    m.response = m.authoritative = m.recursion_desired = true;
    m.question = Question{name("alice.lan"), Type::a, class_in};
    // Spelled in capitals to show that a name is matched for compression without regard to case.
    m.answers[0] = {name("ALICE.lan"), Type::a, class_in, 3600, Address{0x0A000002}};
    m.answers[1] = {name("bob.lan"), Type::a, class_in, 60, Address{0x0A000003}};
    // Only this many entries of `answers` are written.
    m.answer_count = 2;
    m.edns = Message::Edns{1232, 0, 0};
    std::vector<std::uint8_t> b(max_udp_bytes);
    b.resize(write(m, b));
    // Header, question (11 + 4), answer 1 (a pointer, 2 + 14), answer 2 ("bob" and a pointer to
    // "lan", 6 + 14), OPT (1 + 10).
    ASSERT_EQ(b.size(), 12u + 15 + 16 + 20 + 11);
    // The question's name starts at 12, right after the header, and the question ends at 27, where
    // the first answer begins. The two top bits mark a pointer and the rest is the offset, so
    // 0xC00C leads to 12.
    EXPECT_EQ(get16(b, 27), 0xC00C) << "the first answer's name: a pointer to the question's";
    // The second answer starts at 27 + 16 = 43, and "bob" with its length byte takes four. "lan"
    // lies at 12 + 1 + 5 = 18.
    EXPECT_EQ(get16(b, 43 + 4), 0xC000 | 18) << "bob's suffix: a pointer to the question's \"lan\"";

    const Decoded d = decode(b);
    ASSERT_EQ(d.verdict, Verdict::ok);
    EXPECT_EQ(d.message.id, 0xBEEF);
    EXPECT_TRUE(d.message.response && d.message.authoritative && d.message.recursion_desired);
    ASSERT_TRUE(d.message.question);
    EXPECT_STREQ(to_text(d.message.question->name).data(), "alice.lan");
    ASSERT_EQ(d.message.answer_count, 2u);
    EXPECT_STREQ(to_text(d.message.answers[1].name).data(), "bob.lan");
    EXPECT_EQ(d.message.answers[1].address, Address{0x0A000003});
    EXPECT_EQ(d.message.answers[1].ttl, 60u);
    ASSERT_TRUE(d.message.edns);
    EXPECT_EQ(d.message.edns->payload_size, 1232);
    EXPECT_EQ(d.message.opt_records, 1);
}

TEST(DnsMessage, AMessageThatDoesNotFitIsNotWritten) {
    Message m;
    m.question = Question{name("alice.lan")};
    // The message needs 12 + 11 + 4 = 27 bytes. With 20, write() returns 0 and not a shortened
    // length, so a caller must check for zero before sending.
    std::vector<std::uint8_t> b(20);
    EXPECT_EQ(write(m, b), 0u);
}

TEST(DnsMessage, BadMessagesAreToldApart) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Verdict verdict;
    };
    // The name's bytes begin at offset 12, which the pointers in the table rely on. Type A and
    // class IN follow unless the packet is meant to end in or right after the name.
    const auto query = [](std::initializer_list<std::uint8_t> name_bytes, bool with_type = true) {
        std::vector<std::uint8_t> b = header(1);
        append(b, name_bytes);
        if (with_type) append(b, {0, 1, 0, 1});
        return b;
    };
    std::vector<std::uint8_t> long_label = header(1);
    // 64 is 0x40, which sets one of the two bits that tell label kinds apart, so a length over 63
    // cannot be written as a plain label.
    long_label.push_back(64);
    long_label.insert(long_label.end(), 64, 'a');
    append(long_label, {0, 0, 1, 0, 1});
    std::vector<std::uint8_t> long_name = header(1);
    // Each label of 60 is fine alone; five of them take 5 × 61 + 1 = 306 bytes, over the limit of
    // 255.
    for (int i = 0; i < 5; ++i) {
        long_name.push_back(60);
        long_name.insert(long_name.end(), 60, 'a');
    }
    append(long_name, {0, 0, 1, 0, 1});
    std::vector<std::uint8_t> answer_short = query({1, 'a', 0});
    // query() counts no answers, so the count is patched in once a record is to follow.
    put16(answer_short, 6, 1);
    append(answer_short, {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 0}); // two bytes of four
    std::vector<std::uint8_t> a_of_3 = query({1, 'a', 0});
    put16(a_of_3, 6, 1);
    // The length says 3 and three bytes are there, so nothing is cut off: the fault is that an
    // IPv4 address has four.
    append(a_of_3, {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 3, 10, 0, 0});
    std::vector<std::uint8_t> chained = query({1, 'a', 0});
    put16(chained, 6, 1);
    append(chained, {1, 'b', 0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 0, 0, 2}); // b.a, through a pointer

    // A pointer must lead to before the name being read. In the row with a label and then a
    // pointer back to it, the target does lie earlier than the pointer, yet following it would
    // read the same label for ever.
    const Case cases[] = {
        {"empty", {}, Verdict::too_short},
        {"11 bytes", std::vector<std::uint8_t>(11), Verdict::too_short},
        {"a header alone", header(0), Verdict::ok},
        {"a question", query({5, 'a', 'l', 'i', 'c', 'e', 0}), Verdict::ok},
        {"a name ending in a pointer back", chained, Verdict::ok},
        {"a pointer to itself", query({0xC0, 12}), Verdict::pointer_loop},
        {"a pointer forward", query({0xC0, 14, 0}), Verdict::pointer_loop},
        {"a label, then a pointer back to it", query({1, 'a', 0xC0, 12}), Verdict::pointer_loop},
        {"a label over 63 bytes", long_label, Verdict::bad_name},
        {"a name over 255 bytes", long_name, Verdict::bad_name},
        {"a label of kind 01", query({0x41, 'a', 0}), Verdict::bad_name},
        {"a label of kind 10", query({0x81, 'a', 0}), Verdict::bad_name},
        {"a name cut in a label", query({5, 'a', 'l'}, false), Verdict::truncated},
        {"a name without its end", query({1, 'a'}, false), Verdict::truncated},
        {"a pointer cut in half", query({0xC0}, false), Verdict::truncated},
        {"a question without its type", query({1, 'a', 0}, false), Verdict::truncated},
        {"two questions counted, one there",
         [&] {
             // Only the count is changed to 2, so the reader runs out of bytes where the second
             // question should begin.
             auto b = query({1, 'a', 0});
             put16(b, 4, 2);
             return b;
         }(),
         Verdict::truncated},
        {"an answer's data cut", answer_short, Verdict::truncated},
        {"an A record of 3 bytes", a_of_3, Verdict::bad_record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(int(decode(c.bytes).verdict), int(c.verdict));
    }
    // The verdict alone would not show that the pointer was followed, so the name is read out too.
    const Decoded through = decode(chained);
    ASSERT_EQ(through.message.answer_count, 1u);
    EXPECT_STREQ(to_text(through.message.answers[0].name).data(), "b.a");
}

// dig's query as it sends it by default: recursion desired, an OPT record with a cookie option.
TEST(DnsMessage, AnEdnsOptRecordWithOptionsIsReadPast) {
    // One question and one additional record, the OPT.
    std::vector<std::uint8_t> b = header(1, 0, 1);
    put16(b, 2, 0x0120); // RD, AD
    append(b, {5, 'a', 'l', 'i', 'c', 'e', 3, 'l', 'a', 'n', 0, 0, 1, 0, 1});
    // An OPT record has the root name and type 41, and uses the class field for the payload size:
    // 0x04D0 is 1232. The four zero bytes after it hold the version and flags. The data length of
    // 12 covers one option: code 10, length 8 and eight bytes.
    append(b, {0, 0, 41, 0x04, 0xD0, 0, 0, 0, 0, 0, 12, 0, 10, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    const Decoded d = decode(b);
    ASSERT_EQ(d.verdict, Verdict::ok);
    ASSERT_TRUE(d.message.edns);
    EXPECT_EQ(d.message.edns->payload_size, 1232);
    EXPECT_EQ(d.message.edns->version, 0);
    EXPECT_TRUE(d.message.recursion_desired);
}

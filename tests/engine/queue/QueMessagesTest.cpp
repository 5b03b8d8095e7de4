/*
 * Pins the byte layout of the queue's messages and checks that each reader undoes its writer. A
 * table pairs a write call with hand-worked bytes and a reading check; every row is written to a
 * byte sink, compared, then sent through a real queue to a receiver that runs the check. Further
 * tests cover the text of the message box for a refused value, and readers that must turn down
 * counts larger than their payload. Each queue is filled, published and dispatched on the same
 * thread, in that order.
 */
#include "engine/queue/QueMessages.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

// One message of each id: the writer, the bytes worked out by hand from the payload layout
// (little-endian; the id's first character in its most significant byte, so "setp" is stored
// 70 74 65 73), and a check that reads it back.
struct Golden {
  // Shown by SCOPED_TRACE, so a failure inside a shared helper still names its row.
  const char* name;
  std::function<void(my_output_stream&)> write;
  // The whole frame in hex: handle, id and payload length as three 32-bit words, then the payload.
  const char* bytes;
  std::int32_t handle;
  std::int32_t id;
  // Has to consume the payload to its last byte, since the receiver expects nothing to remain.
  std::function<void(my_input_stream&)> check;
};

void expectInt(my_input_stream& in, std::int32_t expected) {
  std::int32_t value = 0;
  in >> value;
  EXPECT_EQ(value, expected);
}
// Exact comparison is fine here because the table's floats (0.25, 0.5, 0.75, 1) have exact binary
// forms and travel as raw bits.
void expectFloat(my_input_stream& in, float expected) {
  float value = 0;
  in >> value;
  EXPECT_EQ(value, expected);
}
void expectText(my_input_stream& in, const std::u16string& expected) {
  std::u16string text;
  in.ReadWstring(text);
  EXPECT_EQ(text, expected);
}
auto intCheck(std::int32_t v) {
  return [v](my_input_stream& in) { expectInt(in, v); };
}
auto textCheck(std::u16string t) {
  return [t](my_input_stream& in) { expectText(in, t); };
}
// For messages with a length of 0: there is nothing to read, and the receiver's check on the
// remaining bytes does the work.
auto noPayload = [](my_input_stream&) {};

// Reads the head in the given form, then the value that follows it. The size is asserted before
// the read because it sets how many bytes go into `got`, which has room for value.size() only.
void checkPatchValue(my_input_stream& in, PatchValueForm form, PatchValueHead expected,
                     const Bytes& value) {
  PatchValueHead head;
  ASSERT_TRUE(ReadPatchValueHead(in, form, head));
  EXPECT_EQ(head.noAutomation, expected.noAutomation);
  EXPECT_EQ(head.program, expected.program);
  EXPECT_EQ(head.voice, expected.voice);
  ASSERT_EQ(head.size, static_cast<std::int32_t>(value.size()));
  Bytes got(value.size());
  in.Read(got.data(), head.size);
  EXPECT_EQ(got, value);
}

// Named constants because the patch value writers take the value by address.
const float kQuarter = 0.25f, kHalf = 0.5f, kOne = 1.0f;
const char16_t kHi[] = u"hi";
const std::uint8_t kSdkBytes[] = {0xaa, 0xbb, 0xcc};
// Only the pointer's value is sent, as 8 bytes; it points at no object and must not be
// dereferenced.
const auto kFakeClient = reinterpret_cast<const void*>(std::uintptr_t{0x123456789abc});

// Built on the first call and kept for the whole run, so receivers can hold references to its
// rows.
const std::vector<Golden>& goldens() {
  static const std::vector<Golden> table = {
      {"setp", [](auto& o) { WriteIntMessage(o, 7, kMsgSetProgram, 3); },
       "07000000 70746573 04000000 03000000", 7, 0x73657470, intCheck(3)},
      {"setc", [](auto& o) { WriteIntMessage(o, 7, kMsgSetChannel, -1); },
       "07000000 63746573 04000000 ffffffff", 7, 0x73657463, intCheck(-1)},
      {"hppc", [](auto& o) { WriteHostParameterMessage(o, 0, 2, 0.5f); },
       "00000000 63707068 08000000 02000000 0000003f", 0, 0x68707063,
       [](auto& in) {
         expectInt(in, 2);
         expectFloat(in, 0.5f);
       }},
      {"ppc G>D plain",
       [](auto& o) {
         // The default form carries neither a voice nor a byte count: 1 flag byte + 4 + 4 value
         // bytes = 9.
         WritePatchValueMessage(o, 12, {}, {0, 5, 0, 4}, &kOne);
       },
       "0c000000 00637070 09000000 00 05000000 0000803f", 12, 0x70706300,
       [](auto& in) {
         checkPatchValue(in, {}, {0, 5, 0, 4}, Hex("0000803f"));
       }},
      {"ppc G>D per-voice text",
       [](auto& o) {
         // Both form flags are on, which adds a voice and a byte count: 1 + 4 + 4 + 4 + 4 text
         // bytes = 17, or 0x11. The count is in bytes, so "hi" counts as 4.
         WritePatchValueMessage(o, 12, {true, true}, {1, 2, 3, 4}, kHi);
       },
       "0c000000 00637070 11000000 01 02000000 03000000 04000000 68006900", 12, 0x70706300,
       [](auto& in) {
         // The reader must be given the same form as the writer, as the payload itself doesn't say
         // which fields it holds.
         checkPatchValue(in, {true, true}, {1, 2, 3, 4}, Hex("68006900"));
       }},
      {"ppc D>G two voices",
       [](auto& o) {
         // The payload length stands in the frame header, ahead of the entries, so it has to be
         // known up front: three entries of 4 + 4 + 4 bytes, plus 5 for the flag and the closing
         // -1, make 41, or 0x29. Adding an entry below means raising the 3.
         WritePatchValuesBegin(o, 12, kPatchValuesOverhead + 3 * PatchValuesEntrySize(false, 4), 0);
         WritePatchValuesEntry(o, 0, 2, false, &kQuarter, 4);
         WritePatchValuesEntry(o, 0, 0, false, &kHalf, 4);
         WritePatchValuesEntry(o, 1, 7, false, &kOne, 4);
         WritePatchValuesEnd(o);
       },
       "0c000000 00637070 29000000 00 00000000 02000000 0000803e 00000000 00000000 0000003f"
       " 01000000 07000000 0000803f ffffffff",
       12, 0x70706300,
       [](auto& in) {
         // Starts at a value other than 0, so the 0 expected below must come from the stream.
         std::uint8_t flag = 9;
         in >> flag;
         EXPECT_EQ(flag, 0);
         // Pairs of voice and program, in the order in which they were written; voice 0 has two
         // entries.
         const std::int32_t expected[3][2] = {{0, 2}, {0, 0}, {1, 7}};
         const float values[3] = {kQuarter, kHalf, kOne};
         PatchValueHead entry;
         for (int i = 0; i < 3; ++i) {
           ASSERT_TRUE(ReadPatchValuesEntryHead(in, false, 4, entry));
           EXPECT_EQ(entry.voice, expected[i][0]);
           EXPECT_EQ(entry.program, expected[i][1]);
           expectFloat(in, values[i]);
         }
         // The closing -1 sits where the next voice would be. This call must also consume it, or 4
         // bytes would remain.
         EXPECT_FALSE(ReadPatchValuesEntryHead(in, false, 4, entry));
       }},
      {"ppca", [](auto& o) { WriteFloatMessage(o, 12, kMsgPatchNormalised, 0.75f); },
       "0c000000 61637070 04000000 0000403f", 12, 0x70706361,
       [](auto& in) { expectFloat(in, 0.75f); }},
      {"CCID", [](auto& o) { WriteIntMessage(o, 12, kMsgControllerId, -2); },
       "0c000000 44494343 04000000 feffffff", 12, 0x43434944, intCheck(-2)},
      {"CCSX", [](auto& o) { WriteTextMessage(o, 12, kMsgControllerSysex, u"F0"); },
       "0c000000 58534343 08000000 02000000 46003000", 12, 0x43435358, textCheck(u"F0")},
      {"meta enum", [](auto& o) { WriteTextMessage(o, 12, kMsgMetadata, u"a,b"); },
       "0c000000 6174656d 0a000000 03000000 61002c006200", 12, 0x6d657461, textCheck(u"a,b")},
      {"meta range", [](auto& o) { WriteRangeMessage(o, 12, -1.0f, 1.0f); },
       "0c000000 6174656d 08000000 000080bf 0000803f", 12, 0x6d657461,
       [](auto& in) {
         expectFloat(in, -1.0f);
         expectFloat(in, 1.0f);
       }},
      {"noti", [](auto& o) { WriteNotifyMessage(o, 30, 1, 2); },
       "1e000000 69746f6e 08000000 01000000 02000000", 30, 0x6e6f7469,
       [](auto& in) {
         expectInt(in, 1);
         expectInt(in, 2);
       }},
      {"sdk", [](auto& o) { WriteSdkMessage(o, 30, 5, kSdkBytes, 3); },
       "1e000000 006b6473 0b000000 05000000 03000000 aabbcc", 30, 0x73646b00,
       [](auto& in) {
         // The payload is message id, byte count and raw bytes: 4 + 4 + 3 = 11, or 0x0b.
         SdkMessageHead head;
         ASSERT_TRUE(ReadSdkMessageHead(in, head));
         EXPECT_EQ(head.messageId, 5);
         ASSERT_EQ(head.size, 3);
         Bytes got(3);
         in.Read(got.data(), 3);
         EXPECT_EQ(got, Hex("aabbcc"));
       }},
      {"lern", [](auto& o) { WriteIntMessage(o, 12, kMsgLearnt, 0x02000007); },
       "0c000000 6e72656c 04000000 07000002", 12, 0x6c65726e, intCheck(0x02000007)},
      {"pat2", [](auto& o) { WriteIntMessage(o, 3, kMsgProgramFromDsp, 9); },
       "03000000 32746170 04000000 09000000", 3, 0x70617432, intCheck(9)},
      {"mbox", [](auto& o) { WriteMessageBoxMessage(o, u"M : x", 0x30); },
       "fcffffff 786f626d 12000000 05000000 4d0020003a0020007800 30000000", -4, 0x6d626f78,
       [](auto& in) {
         // The text's count is in characters, not bytes: 5 characters take 10 bytes, so the
         // payload is 4 + 10 + 4 = 18, or 0x12.
         const MessageBoxRequest box = ReadMessageBoxMessage(in);
         EXPECT_EQ(box.text, u"M : x");
         EXPECT_EQ(box.flags, 0x30);
       }},
      {"refr", [](auto& o) { WriteEmptyMessage(o, 30, kMsgRefresh); }, "1e000000 72666572 00000000",
       30, 0x72656672, noPayload},
      {"rest", [](auto& o) { WriteEmptyMessage(o, -4, kMsgRestart); }, "fcffffff 74736572 00000000",
       -4, 0x72657374, noPayload},
      {"fade", [](auto& o) { WriteEmptyMessage(o, -4, kMsgFadeDone); },
       "fcffffff 65646166 00000000", -4, 0x66616465, noPayload},
      {"idle", [](auto& o) { WriteIdleClientMessage(o, kFakeClient); },
       "fcffffff 656c6469 08000000 bc9a785634120000", -4, 0x69646c65,
       [](auto& in) { EXPECT_EQ(ReadIdleClientMessage(in), kFakeClient); }},
      {"prnt", [](auto& o) { WriteTextMessage(o, 30, kMsgPrint, u"a\nb"); },
       "1e000000 746e7270 0a000000 03000000 61000a006200", 30, 0x70726e74, textCheck(u"a\nb")},
      {"srte", [](auto& o) { WriteIntMessage(o, 30, kMsgSampleRate, 44100); },
       "1e000000 65747273 04000000 44ac0000", 30, 0x73727465, intCheck(44100)},
  };
  return table;
}

// Compares a delivered frame with its table row and lets the row's check read the payload.
class CatalogueReceiver final : public interThreadQueUser {
 public:
  explicit CatalogueReceiver(const Golden& row) : row_(row) {}
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    ++calls;
    EXPECT_EQ(handle, row_.handle);
    EXPECT_EQ(id, row_.id);
    row_.check(stream);
    EXPECT_EQ(stream.Remaining(), 0) << "the reader reads exactly the payload";
    return true;
  }
  // Lets the test notice a queue that dispatches nothing, in which case none of the checks above
  // would run.
  int calls = 0;

 private:
  // A reference, so the row must outlive the receiver.
  const Golden& row_;
};

TEST(QueMessagesTest, EachMessageIsWrittenAsItsGoldenBytesAndReadBack) {
  for (const Golden& row : goldens()) {
    SCOPED_TRACE(row.name);
    ByteSink sink;
    row.write(sink);
    // Compared before the queue is involved, so a wrong writer shows up apart from a wrong reader.
    // Without this, a writer and reader that shared the same mistake would still agree.
    EXPECT_EQ(sink.bytes, Hex(row.bytes));

    // A fresh queue for each row, so a frame left over from one row can't reach the next.
    interThreadQue queue(256);
    queue.Write(static_cast<std::int32_t>(sink.bytes.size()), sink.bytes.data());
    queue.Publish();
    CatalogueReceiver receiver(row);
    queue.ReadAndDispatch(receiver);
    EXPECT_EQ(receiver.calls, 1);
  }
}

TEST(QueMessagesTest, RefusedValueIsReportedInAMessageBoxNamingSizeAndLimit) {
  ByteSink sink;
  WriteRefusedValueMessageBox(sink, u"Main/Text", 12000, 9987);
  interThreadQue queue(256);
  queue.Write(static_cast<std::int32_t>(sink.bytes.size()), sink.bytes.data());
  queue.Publish();
  struct Box final : interThreadQueUser {
    MessageBoxRequest box;
    std::int32_t handle = 0, id = 0;
    bool OnQueMessage(std::int32_t h, std::int32_t i, my_input_stream& in) override {
      handle = h;
      id = i;
      box = ReadMessageBoxMessage(in);
      // Zero bytes left shows that the text and the flags make up the whole payload.
      EXPECT_EQ(in.Remaining(), 0);
      return true;
    }
  } receiver;
  queue.ReadAndDispatch(receiver);
  EXPECT_EQ(receiver.handle, -4);
  EXPECT_EQ(receiver.id, kMsgMessageBox);
  EXPECT_EQ(receiver.box.text,
            u"Main/Text : A value of 12000 bytes is too large to send (at most 9987 bytes fit); it "
            u"was not sent.");
  EXPECT_EQ(receiver.box.flags, 0x10);
}

// A count inside a payload that claims more than the payload holds is refused, not trusted.
TEST(QueMessagesTest, CountsLargerThanThePayloadAreRefused) {
  // `read` returns the reader's verdict: true if it accepts the payload.
  struct Damaged {
    const char* name;
    const char* payload;
    std::function<bool(my_input_stream&)> read;
  };
  const Damaged cases[] = {
      {"sdk size", "05000000 09000000 aabb",
       [](auto& in) {
         // The size claims 9 bytes, but only 2 follow.
         SdkMessageHead h;
         return ReadSdkMessageHead(in, h);
       }},
      {"sdk negative size", "05000000 ffffffff",
       [](auto& in) {
         // A size of -1 would pass a plain "not more than what remains" test, so it needs a
         // refusal of its own.
         SdkMessageHead h;
         return ReadSdkMessageHead(in, h);
       }},
      {"ppc text count", "00 01000000 10000000 6800",
       [](auto& in) {
         // The count says 16 bytes and 2 are there.
         PatchValueHead h;
         return ReadPatchValueHead(in, {false, true}, h);
       }},
      {"ppc entry count", "00000000 00000000 40000000 6800 ffffffff",
       [](auto& in) {
         // Voice 0, program 0 and a count of 64, with 6 bytes left: 2 of text and the 4 of the
         // closing -1.
         PatchValueHead h;
         return ReadPatchValuesEntryHead(in, true, 0, h);
       }},
      {"ppc entry without terminator", "00000000 00000000 0000803f",
       [](auto& in) {
         // The entry itself is whole, 12 bytes, but no room is left for the closing -1, and that
         // alone is enough to refuse it.
         PatchValueHead h;
         return ReadPatchValuesEntryHead(in, false, 4, h);
       }},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    interThreadQue queue(256);
    // The frame's own length is right; only the count inside the payload is wrong. The id doesn't
    // matter, because Reader ignores it.
    WriteFrame(queue, 1, kMsgSdk, Hex(c.payload));
    struct Reader final : interThreadQueUser {
      const Damaged* damaged = nullptr;
      // -1 means never called, which keeps a lost frame from looking like a refusal (0).
      int accepted = -1;
      bool OnQueMessage(std::int32_t, std::int32_t, my_input_stream& in) override {
        accepted = damaged->read(in);
        return true;
      }
    } reader;
    reader.damaged = &c;
    queue.ReadAndDispatch(reader);
    EXPECT_EQ(reader.accepted, 0);
  }
}

}  // namespace
}  // namespace quillon::test

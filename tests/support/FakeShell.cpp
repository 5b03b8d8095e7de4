#include "tests/support/FakeShell.h"

#include <algorithm>
#include <cstring>

#include "engine/queue/interThreadQueUser.h"

namespace quillon::test {

void CaptureStream::Write(const void* data, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + count);
}

void PayloadStream::Read(void* data, std::int32_t count) {
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                       bytes_.size() - at_);
  std::memcpy(data, bytes_.data() + at_, n);
  std::memset(static_cast<std::uint8_t*>(data) + n, 0, static_cast<std::size_t>(count) - n);
  at_ += n;
}

std::int32_t PayloadStream::Remaining() const {
  return static_cast<std::int32_t>(bytes_.size() - at_);
}

std::vector<GuiMessage> FakeShell::TakeGuiMessages() {
  std::vector<GuiMessage> out;
  auto& b = toGui_.bytes;
  std::size_t at = 0;
  constexpr std::size_t kHeader = 12;
  while (b.size() - at >= kHeader) {
    std::int32_t header[3];
    std::memcpy(header, b.data() + at, kHeader);
    const auto length = static_cast<std::size_t>(header[2]);
    if (b.size() - at - kHeader < length) break;
    const auto* payload = b.data() + at + kHeader;
    out.push_back({header[0], header[1], {payload, payload + length}});
    at += kHeader + length;
  }
  b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

void FakeShell::PostToDsp(std::int32_t handle, std::int32_t id, std::vector<std::uint8_t> payload) {
  toDsp_.push_back({handle, id, std::move(payload)});
}

void FakeShell::ServiceGuiToDspQueue() {
  auto messages = std::move(toDsp_);
  toDsp_.clear();
  for (auto& m : messages) {
    PayloadStream stream(std::move(m.payload));
    if (!queueUser_ || !queueUser_->OnQueMessage(m.handle, m.id, stream)) ++unclaimed_;
  }
}

std::u16string FakeShell::ResolveFilename(const std::u16string& name, const std::u16string&) {
  if (!name.empty() && name.front() == u'/') return name;
  return dataFolder_ + name;
}

void FakeShell::GetHostStrings(std::u16string& vendor, std::u16string& second) {
  vendor = u"Test Vendor";
  second.clear();
}

const HostTimeInfo* FakeShell::GetHostTimeInfo(std::int32_t filter) {
  lastTimeInfoFilter_ = filter;
  return hostTimeInfo_ ? &*hostTimeInfo_ : nullptr;
}

std::intptr_t FakeShell::CallHost(std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  hostCalls.push_back(opcode);
  return 0;
}

}  // namespace quillon::test

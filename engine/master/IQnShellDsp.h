#pragma once
// The services the application (the plug-in shell) offers the engine and its modules. The
// application implements it; the engine holds it from construction. Operations marked "audio"
// run on the audio thread, the others on the GUI thread while the engine is built.

#include <cstdint>
#include <string>

#include "engine/master/HostTimeInfo.h"
#include "engine/patch/ChangeStamp.h"
#include "engine/queue/QueMessages.h"
#include "platform/gui/MessageBox.h"
#include "platform/os/StartRateLimit.h"

namespace quillon {

class my_output_stream;
class QueClient;

class IQnShellDsp {
 public:
  virtual ~IQnShellDsp() = default;

  // (audio) The DSP-to-GUI queue's output stream: each write appends and publishes at once, so a
  // sender writes one whole frame (int32 handle, int32 id, int32 payload length, payload) with
  // consecutive writes.
  virtual my_output_stream& GetDspToGuiStream() = 0;
  // (audio) Reads the GUI-to-DSP queue, handing each message to the engine by handle, then lets
  // DSP-side writers that wait for room continue.
  virtual void ServiceGuiToDspQueue() = 0;
  // (audio) Tells the user from the audio thread: an "mbox" to the application on the DSP-to-GUI
  // queue. The plug-in also puts the text on record in the message log from a worker thread, as
  // a host that renders offline may never give the GUI a tick. Allocates nothing: the text's
  // pieces go one after the other into queues made before the audio started.
  virtual void MessageBoxFromDsp(TextPieces text, std::int32_t flags) {
    WriteMessageBoxMessage(GetDspToGuiStream(), text, flags);
  }
  void MessageBoxFromDsp(std::u16string_view text, std::int32_t flags) {
    MessageBoxFromDsp(TextPieces(&text, 1), flags);
  }
  // (audio) Adds a writer that waits for room in the DSP-to-GUI queue.
  virtual void AddWaitingDspWriter(QueClient* client, bool immediate) = 0;
  // (audio) Asks the plug-in object to fetch the host's time info every block and hand it to
  // QnAudioMaster::UpdateTimeInfoClients.
  virtual void RequestTimeInfo() = 0;
  // An absolute path stays; another name goes into the folder of the file type registered for
  // the extension ("*" any file; the plug-in data folder by default).
  virtual std::u16string ResolveFilename(const std::u16string& name,
                                         const std::u16string& extension) = 0;
  // The plug-in data folder, ending in a separator.
  virtual std::u16string GetPluginDataFolder() = 0;
  virtual void GetHostStrings(std::u16string& vendor, std::u16string& second) = 0;
  virtual void RequestRestart() = 0;
  virtual void StopForRestart() = 0;
  // Any thread: the next number of the instance's order of changes (ChangeStamp.h); none where
  // nothing numbers them.
  virtual ChangeStamp NextChangeStamp() { return kNoStamp; }
  // (audio) Host parameter `index` changed in `patch` on the DSP side: a host value applied, or a
  // change `madeHere` (a MIDI controller, a module), which the host is to hear of where it `moved`
  // the value (else the host knows it already). What the host reads back follows at once.
  // Allocates nothing.
  virtual void OnHostValueChanged(std::int32_t /*index*/, std::int32_t /*patch*/,
                                  float /*normalised*/, ChangeStamp /*stamp*/, bool /*madeHere*/,
                                  bool /*moved*/) {}
  // A message the graph build finds. The build runs again at every restart, so the plug-in shows
  // each text once per instance; by default every time.
  virtual void ShowBuildMessage(const std::u16string& text, std::uint32_t type) {
    platform::MessageBox(text, type);
  }

  // The plug-in object's services, which the engine reaches through the application.
  // (audio) The host's time info for the filter flags, or null when the host gives none.
  virtual const HostTimeInfo* GetHostTimeInfo(std::int32_t filter) = 0;
  // (audio) The host callback with the plug-in's effect record; returns its answer.
  virtual std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float option) = 0;
  // (audio) The host has no deadline: it renders offline, as it said at the start of the current
  // block, or its blocks have come far ahead of real time, or too few have come yet to show a
  // deadline. The audio thread may then wait for file work.
  virtual bool RendersOffline() const { return false; }
  // (audio) The host's blocks come faster than real time, whatever it says.
  virtual bool RendersAheadOfRealTime() const { return false; }
  // (worker) The plug-in instance's bound on the processes its modules start, kept across its
  // engines: a rebuild gives no new burst.
  virtual platform::StartRateLimit& ProcessStarts() = 0;
  // (audio) Starts the output module's 50 ms fade: out (to silence) or in.
  virtual void StartOutputFade(bool fadeOut) = 0;
  // (audio) The output fade reached silence: processing is no longer active.
  virtual void OnFadeOutComplete() = 0;
};

}  // namespace quillon

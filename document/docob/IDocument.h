#pragma once
// What document objects need of the project document that holds them: its handle registry, its
// modified and change hooks, and the application's idle list. The shell's project document
// implements it. GUI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/queue/QueueLoad.h"

namespace quillon {

class CDocOb;
class HandleRegistry;
class IQnAudioMaster;
class IdleClient;
class interThreadQue;
class ProtectedFile;

class IDocument {
 public:
  virtual ~IDocument() = default;

  // Every document object and patch parameter registers its handle here.
  virtual HandleRegistry& GetHandleRegistry() = 0;
  // The document was modified (or saved). Nothing happens in the plug-in.
  virtual void SetModifiedFlag(bool /*modified*/) {}
  // Told by NotifyChange before the object's observers. Nothing happens in the plug-in.
  virtual void OnDocObChanged(CDocOb& /*object*/, std::int32_t /*code*/, std::int32_t /*data*/) {}
  // The application's idle list.
  virtual void AddIdleClient(IdleClient* client) = 0;
  virtual void RemoveIdleClient(IdleClient* client) = 0;
  // Whether the calling thread may touch the document now: the application's GUI thread (which
  // follows the host's) or a holder of the document's lock. Any thread may ask. Unknown without
  // an application: a document object then goes by the thread that made it.
  virtual std::optional<bool> CallerMayTouch() const { return std::nullopt; }
  // False while the project archive is being read; true once loading has finished (and for a
  // new document). Plugs hold back their rename notices until then.
  virtual bool IsLoaded() const { return true; }
  // The running engine (the audio master) and the GUI-to-DSP queue; null while no engine exists.
  // The queue is also null for a caller that may not write it now (a thread other than the one
  // holding the document).
  virtual IQnAudioMaster* GetEngine() { return nullptr; }
  virtual interThreadQue* GetGuiToDspQueue() { return nullptr; }
  // The project's about text; empty when it has none.
  virtual std::u16string GetAboutText() const { return {}; }
  // Shows the about text in its dialog on a short-lived worker thread and returns at once;
  // nothing for an empty text.
  virtual void ShowAboutBox() {}
  // Ends the about dialogs still up, as their owner window does when it goes (the editor closed).
  virtual void EndAboutBoxes() {}
  // The project's unique-id text (up to four characters).
  virtual std::u16string GetUniqueIdText() const { return {}; }
  // A file name the user chose, completed as the application does for the extension's file
  // type (a name without a folder goes to the type's folder). The name itself by default.
  virtual std::u16string ResolveFilename(const std::u16string& name,
                                         const std::u16string& /*extension*/) {
    return name;
  }
  // A module GUI's read-only file: the disk file of that name inside the project's folders, else
  // the project's embedded file of that name; null when neither (or without an application).
  virtual ProtectedFile* OpenProtectedFile(const std::u16string& /*name*/) { return nullptr; }
  // The queues' load since the last call, whose statistics it resets; zeros without an
  // application.
  virtual QueueLoads TakeQueueLoads() { return {}; }
};

}  // namespace quillon

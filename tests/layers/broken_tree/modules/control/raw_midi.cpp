// A MIDI status written as a number beside its name (0x90 in a comment is fine).
bool IsNoteOn(unsigned char status) { return (status & 0xF0) == 0x90; }
const char* kText = "0x90 in a string is fine";

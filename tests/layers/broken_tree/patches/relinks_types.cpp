// The installer a wrapper wraps, called outside it.
void Relink() { quillon::SetModuleTypeLink(&kLink); }

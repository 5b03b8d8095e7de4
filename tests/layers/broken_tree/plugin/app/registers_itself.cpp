// An object whose constructor installs a service, made by a static initialiser.
struct Registrar {
  Registrar() { InstallPatchManagerFactory(&MakeManager); }
};
static Registrar registrar;

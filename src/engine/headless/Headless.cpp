// The deterministic backend: virtual clock, scripted input, recorded draw lists, silent mixer.
namespace TOVAMI::Engine::Headless {}

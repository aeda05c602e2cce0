# target_sources(kv_ui PRIVATE ...) of the dialogs

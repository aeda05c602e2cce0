# target_sources(kv_ui PRIVATE ...) of the window

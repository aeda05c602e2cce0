# tests of the notices

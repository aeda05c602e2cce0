# tests of the CRM core

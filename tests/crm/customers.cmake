# tests of the CRM customers
